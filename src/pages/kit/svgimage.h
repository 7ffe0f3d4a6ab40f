#pragma once

#include <memory>

#include <QIcon>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqml.h>

class QSvgRenderer;

namespace brimtile {

// One of the app's own SVG drawings (the icon, the wordmark), drawn straight
// from the file at the item's size, keeping its proportions and centred.
// Its implicit size is the drawing's own. Unlike an Image it needs no
// image-format plugin, so the first window does not wait for Qt to look
// them up.
// Not final: QML's type registration derives from it.
class SvgImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A resource or file path (":/Brimtile/Pages/brand/brimtile.svg").
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    // Whether source was read as a drawing.
    Q_PROPERTY(bool valid READ isValid NOTIFY sourceChanged)
public:
    explicit SvgImage(QQuickItem *parent = nullptr);
    ~SvgImage() override;

    QString source() const { return m_source; }
    void setSource(const QString &source);
    bool isValid() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();

private:
    QString m_source;
    std::unique_ptr<QSvgRenderer> m_renderer;
};

// The SVG drawing at source as a window icon, drawn at a few sizes here
// (no icon-engine plugin is looked up); an empty icon when it cannot be
// read.
QIcon drawnIcon(const QString &source);

} // namespace brimtile
