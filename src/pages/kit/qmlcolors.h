/*
 * Exposes the palette to QML as a singleton, with the fixed colours as constant properties and the
 * lookup by name as a callable method. Because the properties are constant, QML bindings read them
 * without watching for changes, so a getter must keep giving the same value while the object
 * lives.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqml.h>

namespace brimtile {

// The palette for QML: Colors.color("pink"), Colors.accentYellow, ...
// Not final: QML's type registration derives from it.
class Colors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accentYellow READ accentYellow CONSTANT FINAL)
    Q_PROPERTY(QColor accentInk READ accentInk CONSTANT FINAL)
    Q_PROPERTY(QColor accentViolet READ accentViolet CONSTANT FINAL)
    Q_PROPERTY(QColor windowBackground READ windowBackground CONSTANT FINAL)
    Q_PROPERTY(QVariantList brandGradient READ brandGradient CONSTANT FINAL)
    Q_PROPERTY(QColor deckLabel READ deckLabel CONSTANT FINAL)
    Q_PROPERTY(QColor deckSourceLabel READ deckSourceLabel CONSTANT FINAL)
    Q_PROPERTY(QColor deckTrack READ deckTrack CONSTANT FINAL)
    Q_PROPERTY(QVariantList deckSeries READ deckSeries CONSTANT FINAL)
    Q_PROPERTY(QColor deckGreen READ deckGreen CONSTANT FINAL)
    Q_PROPERTY(QColor deckYellow READ deckYellow CONSTANT FINAL)
    Q_PROPERTY(QColor deckRed READ deckRed CONSTANT FINAL)
    Q_PROPERTY(QColor deckOrange READ deckOrange CONSTANT FINAL)
public:
    // The parent keeps a default so that the QML engine can create the singleton without
    // arguments.
    explicit Colors(QObject *parent = nullptr);

    Q_INVOKABLE QColor color(const QString &name) const;

    QColor accentYellow() const;
    QColor accentInk() const;
    QColor accentViolet() const;
    QColor windowBackground() const;
    // A list of QColor variants in gradient order, first stop first.
    QVariantList brandGradient() const;
    QColor deckLabel() const;
    QColor deckSourceLabel() const;
    QColor deckTrack() const;
    // White at opacities 1, 0.62 and 0.38, strongest first.
    QVariantList deckSeries() const;
    QColor deckGreen() const;
    QColor deckYellow() const;
    QColor deckRed() const;
    QColor deckOrange() const;
};

} // namespace brimtile
