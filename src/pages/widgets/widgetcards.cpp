/*
 * Turns the deck settings into a flat list of widget cards for QML, with example tiles that follow
 * the current options. Which widgets are listed is settled at construction, while show, span, note
 * and examples are read from the settings whenever data is asked for them. The setters write to
 * the settings and announce nothing themselves: views hear of a change when the settings emit
 * valuesChanged and settingsChanged passes it on. The settings are held by a QPointer, so once
 * they are gone the getters give fallback values and the setters do nothing.
 */
#include "widgetcards.h"

#include <QColor>

#include "deck/decksettings.h"
#include "palette.h"
#include "textarguments.h"

namespace brimtile {

namespace {

QString kindName(DeckWidget::Kind kind)
{
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later without a name.
    switch (kind) {
    case DeckWidget::Kind::cpu: return QStringLiteral("cpu");
    case DeckWidget::Kind::gpu: return QStringLiteral("gpu");
    case DeckWidget::Kind::memory: return QStringLiteral("memory");
    case DeckWidget::Kind::disk: return QStringLiteral("disk");
    case DeckWidget::Kind::network: return QStringLiteral("network");
    case DeckWidget::Kind::battery: return QStringLiteral("battery");
    }
    return {};
}

// One segment of an example bar. Sizes are percentages of the whole bar: the CPU's 23 % is a
// segment of size 23.
QVariantMap part(double size, const QColor &color)
{
    return {{QStringLiteral("size"), size}, {QStringLiteral("color"), color}};
}

QVariantList whiteBar(double size)
{
    return {part(size, Qt::white)};
}

QVariantMap labelled(const QString &key, const QVariant &value, const QString &key2, const QVariant &value2)
{
    return {{key, value}, {key2, value2}};
}

} // namespace

QList<DeckWidget> DeckWidget::all()
{
    using Kind = DeckWidget::Kind;
    // DeckWidget is not a QObject and has no tr of its own, so the texts are looked up in the
    // model's context. They are plain strings from then on and do not follow a later change of
    // language.
    const auto tr = [](const char *text) { return WidgetCardsModel::tr(text); };
    return {
        {Kind::cpu, QStringLiteral("cpu"), tr("CPU"), QStringLiteral("CPU"), QStringLiteral("memory"), {}},
        {Kind::gpu, QStringLiteral("gpu"), tr("GPU"), QStringLiteral("GPU"), QStringLiteral("developer_board"),
         tr("Some se o macOS não entregar esse número.")},
        {Kind::memory, QStringLiteral("memory"), tr("Memória"), tr("Memória"), QStringLiteral("sd_card"), {}},
        {Kind::disk, QStringLiteral("disk"), tr("Disco"), tr("Disco"), QStringLiteral("storage"), {}},
        {Kind::network, QStringLiteral("network"), tr("Rede"), tr("Rede"), QStringLiteral("wifi"),
         tr("Some sem Wi-Fi nem cabo.")},
        {Kind::battery, QStringLiteral("battery"), tr("Bateria"), tr("Bateria"), QStringLiteral("battery_full"),
         tr("Some na tomada, e volta quando o Mac sai dela.")},
    };
}

QList<DeckWidget> DeckWidget::shown(const QStringList &systemKinds)
{
    QList<DeckWidget> widgets = all();
    // Only the battery is tested against the list; with an empty list the other five widgets still
    // get their cards.
    if (!systemKinds.contains(QStringLiteral("battery")))
        widgets.removeIf([](const DeckWidget &widget) { return widget.kind == Kind::battery; });
    return widgets;
}

// The options are read through the getters, which use m_settings, so m_settings must stay declared
// before m_options. Starting from the current values keeps the first valuesChanged from announcing
// options that did not change.
WidgetCardsModel::WidgetCardsModel(DeckSettings &settings, const QStringList &systemKinds, QString language,
                                   QObject *parent)
    : QAbstractListModel(parent)
    , m_settings(&settings)
    , m_widgets(DeckWidget::shown(systemKinds))
    , m_language(std::move(language))
    , m_options{memoryLegend(), diskShowsUsed(), networkInBits(), batteryWarning()}
{
    connect(&settings, &DeckSettings::valuesChanged, this, &WidgetCardsModel::settingsChanged);
}

int WidgetCardsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a card, and cards have no children.
    return parent.isValid() ? 0 : count();
}

QVariant WidgetCardsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DeckWidget &widget = m_widgets[index.row()];
    // Without settings a card counts as shown, and its span below is 1.
    const auto show = m_settings ? m_settings->show(widget.key) : DeckSettings::Show::always;
    switch (role) {
    case KeyRole: return widget.key;
    case KindRole: return kindName(widget.kind);
    case TitleRole: return widget.title;
    case NameRole: return widget.name;
    case IconRole: return widget.icon;
    case HasAvailabilityRole: return !widget.availability.isEmpty();
    case ShowRole: return DeckSettings::rawValue(show);
    case IsShownRole: return show != DeckSettings::Show::never;
    case SpanRole: return m_settings ? m_settings->span(widget.key) : 1;
    case NoteRole: return note(widget);
    case OneCellRole: return example(widget, false);
    case TwoCellRole: return example(widget, true);
    }
    return {};
}

QHash<int, QByteArray> WidgetCardsModel::roleNames() const
{
    return {
        {KeyRole, "key"},
        {KindRole, "kind"},
        {TitleRole, "title"},
        {NameRole, "name"},
        {IconRole, "icon"},
        {HasAvailabilityRole, "hasAvailability"},
        {ShowRole, "show"},
        {IsShownRole, "isShown"},
        {SpanRole, "span"},
        {NoteRole, "note"},
        {OneCellRole, "oneCell"},
        {TwoCellRole, "twoCell"},
    };
}

bool WidgetCardsModel::memoryLegend() const { return m_settings && m_settings->memoryLegend(); }
bool WidgetCardsModel::diskShowsUsed() const { return m_settings && m_settings->diskShowsUsed(); }
bool WidgetCardsModel::networkInBits() const { return m_settings && m_settings->networkInBits(); }

int WidgetCardsModel::batteryWarning() const
{
    return m_settings ? static_cast<int>(m_settings->batteryWarning()) : 0;
}

void WidgetCardsModel::setMemoryLegend(bool on)
{
    if (m_settings)
        m_settings->setMemoryLegend(on);
}

void WidgetCardsModel::setDiskShowsUsed(bool on)
{
    if (m_settings)
        m_settings->setDiskShowsUsed(on);
}

void WidgetCardsModel::setNetworkInBits(bool on)
{
    if (m_settings)
        m_settings->setNetworkInBits(on);
}

void WidgetCardsModel::setBatteryWarning(int percent)
{
    if (m_settings)
        m_settings->setBatteryWarning(percent);
}

void WidgetCardsModel::setShow(const QString &key, const QString &show)
{
    if (!m_settings)
        return;
    // A name that is not a Show value gives no value here, so the stored setting stays as it was.
    if (const auto value = DeckSettings::showFromRawValue(show))
        m_settings->setShow(*value, key);
}

void WidgetCardsModel::setVisible(const QString &key, bool visible)
{
    if (m_settings)
        m_settings->setVisible(visible, key);
}

void WidgetCardsModel::setSpan(const QString &key, int span)
{
    if (m_settings)
        m_settings->setSpan(span, key);
}

QString WidgetCardsModel::note(const DeckWidget &widget) const
{
    switch (m_settings ? m_settings->show(widget.key) : DeckSettings::Show::always) {
    case DeckSettings::Show::always:
        return {};
    case DeckSettings::Show::never:
        return tr("Fica fora da galeria e das casas onde já estava.");
    case DeckSettings::Show::whenAvailable:
        // Without an availability text there is nothing to fill the placeholder with, so such a
        // widget gets no note even when it is set to whenAvailable.
        if (widget.availability.isEmpty())
            return {};
        return withArguments(tr("%@ A casa fica vazia e as outras não se mexem."), {widget.availability});
    }
    return {};
}

QString WidgetCardsModel::number(double value) const
{
    return formattedNumber(value, m_language);
}

QVariantMap WidgetCardsModel::example(const DeckWidget &widget, bool wide) const
{
    const QString column = QStringLiteral("column");
    const QString row = QStringLiteral("row");
    // Every field is set up front, so QML finds each key whatever the widget; the cases below
    // replace only what they use.
    QVariantMap example{
        {QStringLiteral("layout"), column},   {QStringLiteral("value"), QString()},
        {QStringLiteral("unit"), QString()},   {QStringLiteral("small"), QString()},
        {QStringLiteral("bar"), QVariantList()}, {QStringLiteral("legend"), QVariantList()},
        {QStringLiteral("rows"), QVariantList()}, {QStringLiteral("chart"), false},
        {QStringLiteral("hasSecond"), false},
    };
    const auto set = [&example](const char *field, const QVariant &value) {
        example.insert(QLatin1String(field), value);
    };
    const auto big = [&set](const QString &value, const QString &unit) {
        set("value", value);
        set("unit", unit);
    };
    // The memory example uses the first three colours, so the palette must have at least that
    // many.
    const QList<QColor> series = palette::deckSeries();

    switch (widget.kind) {
    case DeckWidget::Kind::cpu:
    case DeckWidget::Kind::gpu: {
        const int percent = widget.kind == DeckWidget::Kind::cpu ? 23 : 61;
        big(QString::number(percent), QStringLiteral("%"));
        // The wide tile shows a chart beside the number, the narrow one a bar under it, filled to
        // the same percentage.
        if (wide) {
            set("layout", row);
            set("chart", true);
        } else {
            set("bar", whiteBar(percent));
        }
        break;
    }
    case DeckWidget::Kind::memory:
        // The sample figures agree: 19.6 of 36 GB is about 54 %, and the bar's parts add up to 36
        // + 12 + 6 = 54. The wide tile puts the total next to the number, the narrow one on the
        // small line.
        big(number(19.6), wide ? tr("de 36 GB") : QStringLiteral("GB"));
        if (!wide)
            set("small", tr("de 36 GB"));
        set("bar", QVariantList{part(36, series[0]), part(12, series[1]), part(6, series[2])});
        // The legend appears on the wide tile alone, and its colours must keep the order of the
        // bar's parts above.
        if (wide && memoryLegend()) {
            const QString label = QStringLiteral("label"), color = QStringLiteral("color");
            set("legend", QVariantList{labelled(label, tr("Apps"), color, series[0]),
                                       labelled(label, tr("Fixa"), color, series[1]),
                                       labelled(label, tr("Comprimida"), color, series[2])});
        }
        break;
    case DeckWidget::Kind::disk:
        // Used and free add up to the total, 262 + 733 = 995. The bar stands for the used part in
        // both modes, 262 / 995 being about 26 %, so the option changes the texts but not the bar.
        if (diskShowsUsed()) {
            big(QStringLiteral("262"), QStringLiteral("GB"));
            set("small", wide ? tr("usados de 995 GB") : tr("usados de 995"));
        } else {
            big(QStringLiteral("733"), QStringLiteral("GB"));
            set("small", tr("livres de 995 GB"));
        }
        set("bar", whiteBar(26));
        break;
    case DeckWidget::Kind::network: {
        const QString arrow = QStringLiteral("arrow"), text = QStringLiteral("text");
        const QString down = QStringLiteral("\u2193"), up = QStringLiteral("\u2191");
        const QString bits = QStringLiteral(" Mbit/s");
        // Both modes show the same traffic, a byte being eight bits: 2.4 MB/s is 19.2 Mbit/s and
        // 600 KB/s is 4.8 Mbit/s. The narrow tile shortens 19.2 to 19.
        if (networkInBits()) {
            set("rows", QVariantList{labelled(arrow, down, text, wide ? number(19.2) + bits : QStringLiteral("19 Mbit/s")),
                                     labelled(arrow, up, text, number(4.8) + bits)});
        } else {
            set("rows", QVariantList{labelled(arrow, down, text, number(2.4) + QStringLiteral(" MB/s")),
                                     labelled(arrow, up, text, QStringLiteral("600 KB/s"))});
        }
        set("layout", row);
        set("chart", wide);
        set("hasSecond", wide);
        break;
    }
    case DeckWidget::Kind::battery:
        big(QStringLiteral("87"), QStringLiteral("%"));
        set("small", wide ? tr("3 h 20 min restantes") : tr("3 h 20 min"));
        set("bar", whiteBar(87));
        break;
    }
    return example;
}

// Runs on every valuesChanged, which does not say what changed, so all cards are announced with
// the roles that depend on settings. Key, kind, title, name, icon and availability are fixed and
// left out.
void WidgetCardsModel::settingsChanged()
{
    // With no cards the last row would be -1, which gives no valid index to announce.
    if (!m_widgets.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(count() - 1),
                           {ShowRole, IsShownRole, SpanRole, NoteRole, OneCellRole, TwoCellRole});
    }
    // Compared with the last announced values, so a new span alone leaves the four equal and emits
    // nothing, while switching the memory legend on turns the first from 0 to 1 and does.
    const std::array<qint64, 4> options{memoryLegend(), diskShowsUsed(), networkInBits(), batteryWarning()};
    if (options != m_options) {
        // Stored before the signal, so a slot that changes a setting and leads back here is
        // compared with the new values.
        m_options = options;
        Q_EMIT optionsChanged();
    }
}

} // namespace brimtile
