/*
 * Feeds the buttons page: it splits the store's actions into user and built-in rows, gives each
 * row its subtitle and visibility, and runs the editor and the delete prompt. Changes in the store
 * rebuild both lists, while settings, installed apps and a repeating timer just announce roles
 * that are worked out anew on each read. One editor is open at a time; it calls back into save()
 * and remove(), which write to the store. The pickers are children of the open editor and go away
 * with it.
 */
#include "buttonspagemodel.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUrl>

#include "base/clock.h"
#include "base/translations.h"
#include "actions/actionstore.h"
#include "actions/keypresser.h"
#include "platform/filebookmark.h"
#include "actions/monitorinput.h"
#include "deck/decksettings.h"
#include "appchoosermodel.h"
#include "editorrowmodels.h"
#include "filechoosermodel.h"
#include "iconpickermodel.h"
#include "shortcutrecordermodel.h"
#include "textarguments.h"

namespace brimtile {

using Case = Action::Kind::Case;

// The order of the rows is the order of the groups in the user list. A kind needs a row here,
// because reload() collects user actions by walking this table; actions of a kind without one
// would appear in neither list.
const QList<ButtonKindRow> &ButtonKindRow::all()
{
    static const QList<ButtonKindRow> rows = {
        {"app", true, Case::openApp},          {"link", false, Case::openURL},
        {"file", true, Case::openFile},        {"text", false, Case::copyText},
        {"webhook", false, Case::webhook},     {"shortcut", false, Case::shortcut},
        {"monitor", true, Case::monitorInput}, {"power", false, Case::power},
        {"media", false, Case::media},         {"toggle", false, Case::keepAwake},
    };
    return rows;
}

// Falls back to the first row, the app one, so a valid reference is returned for a kind the table
// lacks.
const ButtonKindRow &ButtonKindRow::of(Case c)
{
    for (const ButtonKindRow &row : all()) {
        if (row.accepts == c)
            return row;
    }
    return all().first();
}

QString ButtonKindRow::title() const
{
    return ButtonEditorModel::kindTitle(ButtonDraft::draftKind(accepts));
}

// ---- ButtonRowsModel ----

ButtonRowsModel::ButtonRowsModel(ButtonsPageModel &page, QObject *parent)
    : QAbstractListModel(parent)
    , m_page(page)
{
}

int ButtonRowsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent means a question about a row's children, and rows have
    // none.
    return parent.isValid() ? 0 : count();
}

// Subtitle and visibility are asked of the page on each read and not stored in the entry, so
// announcing those roles is enough to refresh them. An invalid index gives an empty QVariant.
QVariant ButtonRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_entries.size())
        return {};
    const Entry &entry = m_entries.at(index.row());
    const Action &action = entry.action;
    switch (role) {
    case IdRole: return action.id;
    case LabelRole: return action.label;
    case UsesEmojiRole: return action.icon.emoji.has_value();
    case EmojiRole: return action.icon.emoji.value_or(QString());
    case GlyphRole: return action.icon.glyph.value_or(QStringLiteral("bolt"));
    case ColorRole: return action.color;
    // No subtitle from the page means it would add nothing, and the kind's title takes its place.
    case SubtitleRole: return m_page.subtitle(action).value_or(entry.kind.title());
    case HasAvailabilityRole: return entry.kind.hasAvailability;
    case ShowRole: return m_page.showOf(action.id);
    case BuiltInRole: return ButtonsPageModel::isBuiltIn(action);
    case OpensFileRole: return action.kind.is(Case::openFile);
    }
    return {};
}

QHash<int, QByteArray> ButtonRowsModel::roleNames() const
{
    return {
        {IdRole, "actionId"},
        {LabelRole, "label"},
        {UsesEmojiRole, "usesEmoji"},
        {EmojiRole, "emoji"},
        {GlyphRole, "glyph"},
        {ColorRole, "colorName"},
        {SubtitleRole, "subtitle"},
        {HasAvailabilityRole, "hasAvailability"},
        {ShowRole, "show"},
        {BuiltInRole, "builtIn"},
        {OpensFileRole, "opensFile"},
    };
}

// Resets the whole model, so views rebuild their rows. The old count is taken before the list is
// replaced, and countChanged follows the end of the reset so that listeners read the new rows.
void ButtonRowsModel::setEntries(QList<Entry> entries)
{
    const int before = count();
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

// Asks views to read the given roles again without touching the entries. Matching rows need not be
// adjacent, so each gets its own dataChanged.
void ButtonRowsModel::redraw(const QList<int> &roles, const std::function<bool(const Entry &)> &which)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (which(m_entries.at(i))) {
            const QModelIndex at = index(static_cast<int>(i));
            Q_EMIT dataChanged(at, at, roles);
        }
    }
}

// ---- ButtonsPageModel ----

ButtonsPageModel::ButtonsPageModel(ActionStore &store, DeckSettings &settings, Clock &clock, AppNameLookup appName,
                                   QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock)
    , m_settings(&settings)
    , m_appName(appName ? std::move(appName)
                        : AppNameLookup([](const QString &id) { return ButtonDraft::appNameFor(id); }))
    , m_user(*this)
    , m_builtIn(*this)
{
    connect(&store, &ActionStore::actionsChanged, this, &ButtonsPageModel::reload);
    connect(&settings, &DeckSettings::valuesChanged, this, [this] {
        // The visibility and the availability-dependent rows read again.
        const auto all = [](const ButtonRowsModel::Entry &) { return true; };
        m_user.redraw({ButtonRowsModel::ShowRole, ButtonRowsModel::SubtitleRole}, all);
        m_builtIn.redraw({ButtonRowsModel::ShowRole, ButtonRowsModel::SubtitleRole}, all);
    });
    // The connection above covers later changes; this call fills the lists for the first time.
    reload();
    scheduleFileRedraw();
}

// The first constructor runs in full before this body, so the rows are already loaded and the
// default name lookup is in place. The body then swaps in the lookup based on the app folders.
ButtonsPageModel::ButtonsPageModel(ActionStore &store, DeckSettings &settings, Clock &clock, Controls controls,
                                   QObject *parent)
    : ButtonsPageModel(store, settings, clock, AppNameLookup(), parent)
{
    m_controls = std::move(controls);
    m_apps = new InstalledApps(m_controls.appFolders, m_controls.language, this);
    // An empty name from the app list becomes nullopt, the form in which subtitle() and
    // openEditor() recognise a missing app.
    m_appName = [apps = m_apps](const QString &id) -> std::optional<QString> {
        const QString name = apps->name(id);
        return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    };
    // The app list can change later, which affects just the subtitles of rows that open an app.
    connect(m_apps, &InstalledApps::revisionChanged, this, [this] {
        const auto opensApp = [](const ButtonRowsModel::Entry &e) { return e.action.kind.is(Case::openApp); };
        m_user.redraw({ButtonRowsModel::SubtitleRole}, opensApp);
        m_builtIn.redraw({ButtonRowsModel::SubtitleRole}, opensApp);
    });
    // The lookup has changed since the rows were loaded, so the subtitles are announced again.
    m_user.redraw({ButtonRowsModel::SubtitleRole}, [](const ButtonRowsModel::Entry &) { return true; });
}

// Like the four methods below, makes a new object on each call and gives null when no editor is
// open or the control it needs is absent. The editor is the parent, so the object lives no longer
// than the form.
KeyAccessModel *ButtonsPageModel::keyAccess()
{
    return m_controls.keys && m_editor ? new KeyAccessModel(*m_controls.keys, m_clock, m_editor) : nullptr;
}

MonitorNowModel *ButtonsPageModel::monitorNow()
{
    return m_controls.monitor && m_editor ? new MonitorNowModel(*m_controls.monitor, m_editor) : nullptr;
}

IconPickerModel *ButtonsPageModel::iconPicker(const QString &glyph)
{
    return m_controls.icons && m_editor ? new IconPickerModel(*m_controls.icons, glyph, m_editor) : nullptr;
}

AppChooserModel *ButtonsPageModel::appChooser()
{
    return m_apps && m_editor ? new AppChooserModel(m_controls.appFolders, m_controls.language, m_editor) : nullptr;
}

FileChooserModel *ButtonsPageModel::fileChooser()
{
    // m_apps is not used by the file chooser itself; it marks a page made with Controls, which is
    // what offers choosers.
    return m_apps && m_editor ? new FileChooserModel(QDir::homePath(), m_editor) : nullptr;
}

ButtonsPageModel::~ButtonsPageModel()
{
    // Deleted here, while the page's members still exist. Left to QObject's cleanup of children,
    // the editor and its pickers would go after those members.
    delete m_editor;
}

// Goes by the kind or by the id: a keepAwake action counts as built-in whatever its id, and a
// protected id counts whatever its kind.
bool ButtonsPageModel::isBuiltIn(const Action &action)
{
    return action.kind.is(Case::keepAwake) || ActionStore::protectedIDs().contains(action.id);
}

// User rows are grouped by kind in table order and keep the store's order inside a group: link A,
// app B, link C gives B, A, C. Built-in rows keep the store's order throughout.
void ButtonsPageModel::reload()
{
    const QList<Action> &actions = m_store.actions();
    QList<ButtonRowsModel::Entry> user;
    for (const ButtonKindRow &kind : ButtonKindRow::all()) {
        for (const Action &action : actions) {
            if (!isBuiltIn(action) && action.kind.is(kind.accepts))
                user.append({kind, action});
        }
    }
    QList<ButtonRowsModel::Entry> builtIn;
    for (const Action &action : actions) {
        if (isBuiltIn(action))
            builtIn.append({ButtonKindRow::of(action.kind.kind()), action});
    }
    m_user.setEntries(std::move(user));
    m_builtIn.setEntries(std::move(builtIn));
}

// The settings key is the prefix plus the action's id, the same key that setShow() writes. Without
// settings a button counts as shown always.
QString ButtonsPageModel::showOf(const QString &id) const
{
    if (!m_settings)
        return QStringLiteral("always");
    return DeckSettings::rawValue(m_settings->show(DeckSettings::kActionPrefix + id));
}

// An unknown name is ignored. The rows are not announced here; that is left to the valuesChanged
// connection.
void ButtonsPageModel::setShow(const QString &id, const QString &show)
{
    const auto value = DeckSettings::showFromRawValue(show);
    if (m_settings && value)
        m_settings->setShow(*value, DeckSettings::kActionPrefix + id);
}

void ButtonsPageModel::appeared()
{
    m_store.refreshBookmarks();
}

// Each run schedules the next, so one call from the constructor keeps the cycle going; a second
// call would start a second cycle beside it. It is needed because a file can be moved or deleted
// without a signal from the store or the settings.
void ButtonsPageModel::scheduleFileRedraw()
{
    m_clock.schedule(std::chrono::milliseconds(kRedrawFilesMs), this, [this] {
        redrawFiles();
        scheduleFileRedraw();
    });
}

void ButtonsPageModel::redrawFiles()
{
    const auto opensFile = [](const ButtonRowsModel::Entry &e) { return e.action.kind.is(Case::openFile); };
    m_user.redraw({ButtonRowsModel::SubtitleRole}, opensFile);
    m_builtIn.redraw({ButtonRowsModel::SubtitleRole}, opensFile);
}

// Takes the first line that is not empty, so leading line breaks do not give a blank subtitle; a
// text with no such line gives an empty string.
QString ButtonsPageModel::firstLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    QString first;
    for (const QString &line : text.split(breaks)) {
        if (!line.isEmpty()) {
            first = line;
            break;
        }
    }
    // Up to 60 characters stay as they are. A line of 61 is cut to 59 plus the ellipsis, which
    // makes 60 again.
    if (ButtonDraft::characterCount(first) <= 60)
        return first;
    // Counts graphemes, while left() takes a position in UTF-16 units, so the cut does not split
    // an emoji or an accented letter.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, first);
    for (int i = 0; i < 59; ++i)
        finder.toNextBoundary();
    return first.left(finder.position()) + QStringLiteral("…");
}

// Tells whether a media or power button still has its default name, in which case subtitle()
// leaves the title out.
bool ButtonsPageModel::isTitleOf(const QString &label, const QString &portugueseTitle) const
{
    // A built-in's label is made in the store's language; the windows' title
    // is in theirs.
    return label == Translations::localized(portugueseTitle) || label == m_store.inLanguage(portugueseTitle);
}

// Returns nullopt when there is nothing to add to the label, and the row then shows its kind. An
// app button named after its app shows "Abrir app", while a renamed one shows the app's name.
std::optional<QString> ButtonsPageModel::subtitle(const Action &action) const
{
    const Action::Kind &kind = action.kind;
    if (const auto *d = kind.get<Action::Kind::OpenApp>()) {
        const std::optional<QString> name = m_appName(d->bundleID);
        if (!name)
            return tr("Não instalado neste Mac");
        if (*name == action.label)
            return std::nullopt;
        return name;
    }
    if (const auto *d = kind.get<Action::Kind::OpenURL>())
        return firstLine(d->url);
    if (const auto *d = kind.get<Action::Kind::CopyText>())
        return QStringLiteral("“") + firstLine(d->text) + QStringLiteral("”");
    if (const auto *d = kind.get<Action::Kind::Webhook>()) {
        const QUrl url(d->url);
        // A text without a host, such as one lacking the scheme, can still be a valid relative
        // QUrl, so the host is checked too; the first line then stands in for it.
        const QString where = url.isValid() && !url.host().isEmpty() ? url.host() : firstLine(d->url);
        return d->method + QLatin1Char(' ') + where;
    }
    if (const auto *d = kind.get<Action::Kind::OpenFile>()) {
        // The bookmark is resolved on each read, which is why redrawFiles() has to announce these
        // rows for a vanished file to show up.
        if (!FileBookmark::resolve(d->bookmark))
            return withArguments(tr("Não encontrado: %@"), {d->name});
        return d->name;
    }
    if (const auto *d = kind.get<Action::Kind::Shortcut>())
        return ShortcutRecorderModel::shownText(d->keyCode, d->modifiers);
    if (const auto *d = kind.get<Action::Kind::Media>()) {
        const auto media = MediaControl::fromRawValue(d->value);
        if (media && !isTitleOf(action.label, media->portugueseTitle()))
            return media->title();
        return std::nullopt;
    }
    if (const auto *d = kind.get<Action::Kind::Power>()) {
        const auto power = PowerAction::fromRawValue(d->value);
        if (!power)
            return std::nullopt;
        // A renamed button names its action before the notice; one with the default name shows
        // just the notice, since its label already says the action.
        if (!isTitleOf(action.label, power->portugueseTitle()))
            return withArguments(tr("%@ · o deck pergunta antes"), {power->title()});
        return tr("O deck pergunta antes");
    }
    if (const auto *d = kind.get<Action::Kind::MonitorInput>())
        return MonitorInput::name(d->first) + QStringLiteral(" ⇄ ") + MonitorInput::name(d->second);
    return std::nullopt;
}

ButtonDraft ButtonsPageModel::newDraft()
{
    return ButtonDraft();
}

void ButtonsPageModel::newButton()
{
    // The id is chosen now, but nothing is stored until the editor saves, so cancelling leaves the
    // store as it was.
    openEditor(newDraft(), m_store.makeActionID(), true);
}

void ButtonsPageModel::edit(const QString &id)
{
    if (const auto action = m_store.action(id))
        openEditor(ButtonDraft(*action), id, false);
}

void ButtonsPageModel::openEditor(ButtonDraft draft, const QString &id, bool isNew)
{
    // Must come first: it clears m_editingId, which is set again below.
    closeEditor();
    std::optional<ButtonEditorModel::Delete> onDelete;
    // Without this function the editor's canDelete is false, so new and built-in buttons offer no
    // delete. The id is captured by value because the call comes long after this method returns.
    if (!isNew && !draft.isBuiltIn)
        onDelete = [this, id] { remove(id); };
    m_editingId = id;
    // The app row names the app as the page's subtitles do, and says when
    // it is missing here.
    bool appInstalled = true;
    if (!draft.bundleID.isEmpty()) {
        // Has to happen before the draft is moved into the editor. A missing app gets a substitute
        // name made from its id, and appInstalled becomes false.
        const std::optional<QString> name = m_appName(draft.bundleID);
        appInstalled = name.has_value();
        draft.appName = name.value_or(ButtonDraft::missingAppName(draft.bundleID));
    }
    m_editor = new ButtonEditorModel(
        std::move(draft), isNew, [this, id, isNew](const ButtonDraft &edited) { save(edited, id, isNew); },
        std::move(onDelete), this);
    m_editor->setAppInstalled(appInstalled);
    // The media keys' fallback presses keys through the same display as the
    // presser's own keys (XTest); a presser that asks the desktop for remote
    // control (Wayland) has no such display, and media keys go to the
    // players only.
    if (m_controls.keys)
        m_editor->setMediaKeysPressKeys(!m_controls.keys->asksForConsent());
    connect(m_editor, &ButtonEditorModel::closed, this, &ButtonsPageModel::closeEditor);
    // Emitted last, so whoever reads the editor on this signal finds its flags and connections
    // already set.
    Q_EMIT editorChanged();
}

void ButtonsPageModel::closeEditor()
{
    if (!m_editor)
        return;
    // The sheet may still be reading it while it closes: it goes after the
    // sheet that the change lets go.
    ButtonEditorModel *closing = m_editor;
    // Cleared before the signal, so its listeners see no editor, and a nested call returns at the
    // check above.
    m_editor = nullptr;
    m_editingId.clear();
    Q_EMIT editorChanged();
    // The editor is often still inside its own closed() signal at this point, so deleting it at
    // once would destroy an object whose method is running.
    closing->deleteLater();
}

void ButtonsPageModel::save(const ButtonDraft &draft, const QString &id, bool isNew)
{
    QString target = id;
    // Another action may have taken the id while the form was open; a fresh id keeps a new button
    // from overwriting it.
    if (isNew && m_store.action(target))
        target = m_store.makeActionID();
    const std::optional<Action> action = draft.action(target);
    if (!action)
        return;
    // Looks at the store and not at isNew: a button removed while it was being edited is added
    // back under its old id.
    if (!m_store.action(target))
        m_store.add(*action);
    else
        m_store.update(*action);
}

void ButtonsPageModel::remove(const QString &id)
{
    m_store.remove(id);
    // Drops the settings kept under this id, which would otherwise outlive the button.
    if (m_settings)
        m_settings->forgetAction(id);
}

QString ButtonsPageModel::deleteTitle() const
{
    return m_deleting ? withArguments(tr("Apagar “%@”?"), {m_deleting->label}) : QString();
}

// Only records which action the prompt is about; nothing is removed until confirmDelete(). Unknown
// ids and built-in buttons open no prompt.
void ButtonsPageModel::askDelete(const QString &id)
{
    const auto action = m_store.action(id);
    if (!action || isBuiltIn(*action))
        return;
    m_deleting = action;
    Q_EMIT deletingChanged();
}

void ButtonsPageModel::confirmDelete()
{
    if (!m_deleting)
        return;
    // Copied because reset() ends the life of the action that holds it. Resetting before remove()
    // closes the prompt first and makes a repeated confirmation do nothing.
    const QString id = m_deleting->id;
    m_deleting.reset();
    Q_EMIT deletingChanged();
    remove(id);
}

void ButtonsPageModel::cancelDelete()
{
    if (!m_deleting)
        return;
    m_deleting.reset();
    Q_EMIT deletingChanged();
}

} // namespace brimtile
