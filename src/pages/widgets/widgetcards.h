#pragma once

#include <array>

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqml.h>

namespace brimtile {

class DeckSettings;

// One statistic widget the deck can show, as the widgets page lists it.
struct DeckWidget final {
    enum class Kind {
        cpu,
        gpu,
        memory,
        disk,
        network,
        battery,
    };

    Kind kind = Kind::cpu;
    // The settings key and the deck's name of the widget.
    QString key;
    // The card's heading, looked up.
    QString title;
    // The title inside the example tiles.
    QString name;
    // An icon of the icon catalogue.
    QString icon;
    // When the deck shows it only while the computer gives its number: the
    // looked-up text that says when it disappears; else empty.
    QString availability;

    // The six widgets, CPU first and battery last, texts looked up now.
    static QList<DeckWidget> all();
    // all() without the battery when the computer has none: systemKinds is
    // the system monitor's list of the statistics it can read.
    static QList<DeckWidget> shown(const QStringList &systemKinds);
};

// The widgets page's cards: one per widget of DeckWidget::shown(), each with
// its show setting, size, note and the contents of its two example tiles,
// all read from the deck settings, which every setter here writes. Sample
// numbers are formatted in the app's language.
class WidgetCardsModel final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page models")
    Q_DISABLE_COPY_MOVE(WidgetCardsModel)
    Q_PROPERTY(int count READ count CONSTANT FINAL)
    Q_PROPERTY(bool memoryLegend READ memoryLegend WRITE setMemoryLegend NOTIFY optionsChanged FINAL)
    Q_PROPERTY(bool diskShowsUsed READ diskShowsUsed WRITE setDiskShowsUsed NOTIFY optionsChanged FINAL)
    Q_PROPERTY(bool networkInBits READ networkInBits WRITE setNetworkInBits NOTIFY optionsChanged FINAL)
    Q_PROPERTY(int batteryWarning READ batteryWarning WRITE setBatteryWarning NOTIFY optionsChanged FINAL)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        KindRole,          // "cpu", "gpu", "memory", "disk", "network", "battery"
        TitleRole,
        NameRole,
        IconRole,
        HasAvailabilityRole,
        ShowRole,          // "always", "whenAvailable" or "never"
        IsShownRole,       // the show setting is not "never"
        SpanRole,
        NoteRole,          // "" for no note
        OneCellRole,       // the one-cell example, see example()
        TwoCellRole,
    };

    // systemKinds: the statistics this computer can read (the system
    // monitor's kinds, asked once); language: the app's language.
    WidgetCardsModel(DeckSettings &settings, const QStringList &systemKinds, QString language,
                     QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_widgets.size()); }
    const QList<DeckWidget> &widgets() const { return m_widgets; }

    bool memoryLegend() const;
    bool diskShowsUsed() const;
    bool networkInBits() const;
    int batteryWarning() const;
    void setMemoryLegend(bool on);
    void setDiskShowsUsed(bool on);
    void setNetworkInBits(bool on);
    void setBatteryWarning(int percent);

    // Writes "always", "whenAvailable" or "never" (another name changes nothing).
    Q_INVOKABLE void setShow(const QString &key, const QString &show);
    // The switch of the widgets without availability: always or never.
    Q_INVOKABLE void setVisible(const QString &key, bool visible);
    Q_INVOKABLE void setSpan(const QString &key, int span);

    // The note under a card for its show setting.
    QString note(const DeckWidget &widget) const;
    // What an example tile draws, with the current options:
    //   layout: "column" (big, small, bar, legend stacked) or "row" (the big
    //           number or the network rows, then the chart, bottom-aligned);
    //   value, unit: the big number ("" for none); small: the small line;
    //   bar: [{size, color}]; legend: [{label, color}] (empty when hidden);
    //   rows: [{arrow, text}] of the network widget; chart: bool;
    //   hasSecond: bool.
    QVariantMap example(const DeckWidget &widget, bool wide) const;

Q_SIGNALS:
    // One of the four options changed.
    void optionsChanged();

private:
    void settingsChanged();
    QString number(double value) const;

    QPointer<DeckSettings> m_settings;
    QList<DeckWidget> m_widgets;
    QString m_language;
    // The options as last announced, to tell real changes.
    std::array<qint64, 4> m_options{};
};

} // namespace brimtile
