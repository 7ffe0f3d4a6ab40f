/*
 * Keeps the list of actions with its revision number and mirrors both to a JSON file. The
 * constructor loads the file or starts from the given defaults, then repairs icons, labels and
 * missing built-ins, and saves if that changed something. Later edits build a new list, pass it to
 * setActions() and end in bump(), which raises the revision, saves and announces the change. The
 * built-in actions come from one table whose slices by position decide which of them are starters,
 * required or protected.
 */
#include "actions/actionstore.h"

#include <limits>

#include <QFileInfo>
#include <QUuid>
#include <QLoggingCategory>

#include "platform/filebookmark.h"
#include "base/iconcatalog.h"
#include "base/translations.h"
#include "base/logging.h"
#include "base/storedfile.h"

namespace brimtile {

namespace {

// Written by save() as the file's "icons" value. load() takes it as the sign that the glyph names
// need no alias conversion.
constexpr const char *kMaterial = "material";

Action builtIn(const char *id, const QString &label, const char *glyph, const char *color, Action::Kind kind)
{
    return Action{QString::fromLatin1(id), label, Action::Icon::withGlyph(QString::fromLatin1(glyph)),
                  QString::fromLatin1(color), std::move(kind)};
}

QString mediaTitle(MediaControl m)
{
    return m.portugueseTitle();
}

// The 15 built-ins in order, with their Portuguese labels.
QList<Action> portugueseTable()
{
    using K = Action::Kind;
    // Positions matter: starters() takes entries 0 to 4, required() 4 to 14 and protectedIDs() 5
    // to 14, so keep-awake at 4 is both starter and required. Inserting an entry before it shifts
    // all three. One added at the end becomes required and protected, and load() appends it to
    // existing lists.
    return {
        builtIn("calculator", QStringLiteral("Calculadora"), "calculate", "orange", K::openApp(QStringLiteral("com.apple.calculator"))),
        builtIn("notes", QStringLiteral("Notas"), "sticky_note_2", "yellow", K::openApp(QStringLiteral("com.apple.Notes"))),
        builtIn("music", QStringLiteral("Música"), "music_note", "pink", K::openApp(QStringLiteral("com.apple.Music"))),
        builtIn("youtube", QStringLiteral("YouTube"), "smart_display", "red", K::openURL(QString::fromLatin1(ActionStore::kYouTubeURL))),
        builtIn("keep-awake", QStringLiteral("Manter acordado"), "coffee", "orange", K::keepAwake()),
        builtIn("media-previous", mediaTitle(MediaControl::previous), "skip_previous", "pink", K::media(QStringLiteral("previous"))),
        builtIn("media-play-pause", mediaTitle(MediaControl::playPause), "play_circle", "pink", K::media(QStringLiteral("playPause"))),
        builtIn("media-next", mediaTitle(MediaControl::next), "skip_next", "pink", K::media(QStringLiteral("next"))),
        builtIn("volume-down", mediaTitle(MediaControl::volumeDown), "volume_down", "blue", K::media(QStringLiteral("volumeDown"))),
        builtIn("volume-up", mediaTitle(MediaControl::volumeUp), "volume_up", "blue", K::media(QStringLiteral("volumeUp"))),
        builtIn("volume-mute", mediaTitle(MediaControl::mute), "volume_off", "blue", K::media(QStringLiteral("mute"))),
        builtIn("power-sleep", QStringLiteral("Repouso"), "bedtime", "indigo", K::power(QStringLiteral("sleep"))),
        builtIn("power-restart", QStringLiteral("Reiniciar"), "restart_alt", "orange", K::power(QStringLiteral("restart"))),
        builtIn("power-shutdown", QStringLiteral("Desligar"), "power_settings_new", "red", K::power(QStringLiteral("shutdown"))),
        builtIn("monitor-input", QStringLiteral("Trocar o monitor"), "monitor", "teal", K::monitorInput(15, 18)),
    };
}

// The built-ins with their labels translated by the installed translator.
QList<Action> localizedTable()
{
    QList<Action> list = portugueseTable();
    for (Action &a : list) {
        // The label is a name, the same in every language. Every other label doubles as its own
        // translation key.
        if (a.id != QLatin1String("youtube"))
            a.label = Translations::localized(a.label);
    }
    return list;
}

// The built-ins with their labels in language's table.
QList<Action> tableIn(const QString &language, const TranslationTables &translations)
{
    QList<Action> list = portugueseTable();
    for (Action &a : list) {
        // A label missing from the language's table stays in Portuguese.
        if (a.id != QLatin1String("youtube"))
            a.label = translations.lookup(a.label, language).value_or(a.label);
    }
    return list;
}

// The stored file's form.
struct Saved {
    qint64 revision = 1;
    QList<Action> actions;
    // Optional because a file may lack them: without icons the glyph names go through the alias
    // step, and without language the labels are taken to be in the development language.
    std::optional<QString> icons;
    std::optional<QString> language;
};

// One more than revision; the largest revision stays as it is.
qint64 nextRevision(qint64 revision)
{
    // Adding one to the largest value would be signed overflow, which is undefined in C++.
    return revision == std::numeric_limits<qint64>::max() ? revision : revision + 1;
}

Result<Saved> decodeSaved(const QByteArray &bytes)
{
    const auto json = parseJson(bytes);
    if (!json || !json->is_object())
        return invalidJson("not a JSON object");
    JsonReader r(*json, "actions file");
    Saved saved;
    saved.revision = r.required<qint64>("revision");
    saved.icons = r.optional<QString>("icons");
    saved.language = r.optional<QString>("language");
    const Json *list = r.member("actions");
    // The reads above leave their errors in the reader, so one check covers them all, before the
    // list is looked at.
    if (!r.ok())
        return invalidJson(r.error());
    if (!list || !list->is_array())
        return invalidJson("actions is missing or not an array");
    for (const Json &item : *list) {
        // One action that cannot be decoded rejects the whole file; load() never keeps part of a
        // list.
        auto action = decodeAction(item);
        if (!action)
            return action.error();
        saved.actions.append(std::move(action).value());
    }
    return saved;
}

// Returns a copy, so callers may search a temporary list such as starters() and keep the result.
// With duplicate ids the first match wins.
std::optional<Action> findIn(const QList<Action> &list, const QString &id)
{
    for (const Action &a : list) {
        if (a.id == id)
            return a;
    }
    return std::nullopt;
}

} // namespace

ActionStore::Resources ActionStore::bundledResources(const IconCatalog &icons, const TranslationTables &translations)
{
    Resources r;
    // Left unset when the catalog has no list, and load() then keeps glyph names it cannot check
    // instead of replacing them all.
    if (icons.isListed())
        r.glyphNames = icons.nameSet();
    // Held as a pointer, so the tables must outlive the store built from these resources.
    r.translations = &translations;
    return r;
}

ActionStore::ActionStore(std::optional<QString> storePath, Clock &clock, QList<Action> defaults, QString language,
                         Resources resources, QObject *parent)
    : QObject(parent)
    , m_storePath(std::move(storePath))
    , m_language(std::move(language))
    , m_resources(std::move(resources))
{
    Q_ASSERT(m_resources.translations);
    // Created even without a path, since flush() uses it unconditionally. load() has to come last:
    // it reads the file object, the language and the resources.
    m_file = new StoredFile(m_storePath, clock, this);
    load(std::move(defaults));
}

ActionStore::~ActionStore() = default;

QString ActionStore::inLanguage(const QString &portuguese) const
{
    return m_resources.translations->lookup(portuguese, m_language).value_or(portuguese);
}

void ActionStore::startFromDefaults(QList<Action> defaults)
{
    m_actions = std::move(defaults);
    m_revision = 1;
}

void ActionStore::load(QList<Action> defaults)
{
    // Without a path the store lives in memory only, and save() returns false.
    if (!m_storePath) {
        m_loadState = LoadState::NoStorage;
        startFromDefaults(std::move(defaults));
        return;
    }
    const StoredFile::Contents contents = m_file->read();
    if (contents.state == StoredFile::State::Missing) {
        m_loadState = LoadState::Missing;
        startFromDefaults(std::move(defaults));
        // A missing file is written straight away, so the next start finds one.
        save();
        return;
    }
    std::optional<Saved> saved;
    if (contents.state == StoredFile::State::Loaded) {
        Result<Saved> decoded = decodeSaved(contents.bytes);
        if (decoded) {
            saved = std::move(decoded).value();
        } else {
            qCWarning(lcData, "actions.json cannot be decoded (%s); starting from the built-in actions",
                      qUtf8Printable(decoded.error().message));
            // Only for bytes that were read but do not decode; a file that could not be read is
            // not marked.
            m_file->markDamaged();
        }
    } else {
        qCWarning(lcData, "actions.json cannot be read; starting from the built-in actions");
    }
    // Unlike the missing case, nothing is saved here. The defaults stay in memory until a later
    // edit or bookmark refresh saves them.
    if (!saved) {
        m_loadState = LoadState::Unreadable;
        startFromDefaults(std::move(defaults));
        return;
    }
    m_loadState = LoadState::Loaded;
    QList<Action> actions = std::move(saved->actions);
    qint64 revision = saved->revision;
    bool changed = false;

    // Icons with neither glyph nor emoji take the starter's icon.
    for (Action &a : actions) {
        // Done before the glyph pass, so an icon taken from a starter is checked there like the
        // others.
        if (!a.icon.glyph && !a.icon.emoji) {
            if (const auto starter = findIn(starters(), a.id))
                a.icon = starter->icon;
        }
    }

    // Glyph names.
    const bool material = saved->icons && *saved->icons == QLatin1String(kMaterial);
    // Forces a save even if no glyph changes, so that the file gains the marker and the next load
    // skips the aliases.
    if (!material)
        changed = true;
    const auto &names = m_resources.glyphNames;
    for (Action &a : actions) {
        if (!a.icon.glyph)
            continue;
        const QString before = *a.icon.glyph;
        QString after = before;
        // With the marker, only names outside the known set are replaced. Without it an alias is
        // tried first: a name that has one becomes its target, an unknown one gets the default,
        // and a known one stays.
        if (material) {
            if (names && !names->contains(before))
                after = defaultGlyph(a);
        } else if (const auto target = IconCatalog::alias(before)) {
            after = *target;
        } else if (names && !names->contains(before)) {
            after = defaultGlyph(a);
        }
        if (after != before) {
            a.icon.glyph = after;
            changed = true;
        }
    }

    // Built-in labels follow a change of language unless the user changed them.
    const QString savedLanguage = saved->language.value_or(QString::fromLatin1(Translations::kDevelopmentLanguage));
    if (savedLanguage != m_language) {
        const TranslationTables &translations = *m_resources.translations;
        // The keys are the Portuguese labels themselves, so in the development language a missing
        // entry means the key is the text. For another language it means that no text is known.
        const auto textIn = [&translations](const QString &key, const QString &lang) -> std::optional<QString> {
            if (auto text = translations.lookup(key, lang))
                return text;
            if (lang == QLatin1String(Translations::kDevelopmentLanguage))
                return key;
            return std::nullopt;
        };
        const QHash<QString, QString> keys = labelKeys();
        for (Action &a : actions) {
            const auto key = keys.constFind(a.id);
            if (key == keys.cend())
                continue;
            // A label is replaced only if it still equals the built-in text in the saved language.
            // "Manter acordado" is translated, while a label the user changed to "Café" differs
            // and stays. If the old text is unknown, the two cannot be told apart and the label is
            // kept.
            const auto oldText = textIn(*key, savedLanguage);
            if (!oldText || a.label != *oldText)
                continue;
            const auto newText = textIn(*key, m_language);
            if (newText && *newText != *oldText) {
                a.label = *newText;
                changed = true;
            }
        }
    }

    // Required built-ins that are missing come back at the end, labelled in
    // the store's language.
    for (const Action &r : tableIn(m_language, *m_resources.translations).mid(4)) {
        // The list searched here begins at keep-awake, so calculator, notes, music and youtube
        // stay away once the user has deleted them.
        if (!findIn(actions, r.id)) {
            actions.append(r);
            changed = true;
        }
    }

    m_actions = std::move(actions);
    m_revision = revision;
    // All repairs together cost one revision: a file at 7 becomes 8. The members are set first
    // because save() writes them, and no signal is sent, since this runs inside the constructor.
    if (changed) {
        m_revision = nextRevision(revision);
        save();
    }
}

void ActionStore::setActions(QList<Action> actions)
{
    // An equal list sends no signal. When the signal does go out, the revision is still the old
    // one and nothing is saved; callers do that next.
    if (actions == m_actions)
        return;
    m_actions = std::move(actions);
    Q_EMIT actionsChanged();
}

void ActionStore::setRevision(qint64 revision)
{
    if (revision == m_revision)
        return;
    m_revision = revision;
    Q_EMIT revisionChanged();
}

std::optional<Action> ActionStore::action(const QString &id) const
{
    return findIn(m_actions, id);
}

// The id must be new to the list: it is not checked here, and lookups stop at the first match.
// makeActionID() supplies such an id.
void ActionStore::add(const Action &action)
{
    QList<Action> next = m_actions;
    next.append(action);
    setActions(std::move(next));
    bump();
}

// Replaces the action with the same id and returns true only if something was changed and saved.
// An unknown id, an identical action or a forbidden change of kind returns false and leaves the
// revision alone.
bool ActionStore::update(const Action &action)
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i].id == action.id) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return false;
    const Action &stored = m_actions[index];
    if (stored == action)
        return false;
    // keep-awake is recognised by its kind, since its id is not among the protected ones.
    const bool guarded = stored.kind.is(Action::Kind::Case::keepAwake) || protectedIDs().contains(stored.id);
    if (guarded) {
        // A guarded action may take a new label, icon or colour but must keep its kind and data.
        // The monitor action is the exception: its two inputs may change, say from 15 and 18 to 17
        // and 18, but it may not become another kind.
        const bool bothMonitor = stored.kind.is(Action::Kind::Case::monitorInput)
            && action.kind.is(Action::Kind::Case::monitorInput);
        if (!bothMonitor && !(stored.kind == action.kind))
            return false;
    }
    QList<Action> next = m_actions;
    next[index] = action;
    setActions(std::move(next));
    bump();
    return true;
}

// Returns false for an unknown id and for the actions that must stay: those of the keep-awake kind
// and the protected ids.
bool ActionStore::remove(const QString &id)
{
    const auto found = action(id);
    if (!found || found->kind.is(Action::Kind::Case::keepAwake) || protectedIDs().contains(id))
        return false;
    QList<Action> next;
    for (const Action &a : m_actions) {
        if (a.id != id)
            next.append(a);
    }
    setActions(std::move(next));
    bump();
    return true;
}

// The order matters: the revision rises first so that the file carries the new number, and
// changed() comes last so that its listeners find list, revision and save request in step. At the
// largest revision the number stays, yet changed() is still sent.
void ActionStore::bump()
{
    setRevision(nextRevision(m_revision));
    save();
    Q_EMIT changed(m_revision);
}

// Renews file bookmarks that still resolve but are stale. The revision stays as it is and
// changed() is not sent; listeners get actionsChanged() only.
bool ActionStore::refreshBookmarks()
{
    QList<Action> next = m_actions;
    bool changed = false;
    for (Action &a : next) {
        const auto *file = a.kind.get<Action::Kind::OpenFile>();
        if (!file)
            continue;
        const auto resolved = FileBookmark::resolve(file->bookmark);
        // A bookmark that no longer resolves is kept as it is, as is one for which no fresh
        // bookmark can be made.
        if (!resolved || !resolved->isStale)
            continue;
        const auto fresh = FileBookmark::make(resolved->path);
        if (!fresh)
            continue;
        // file points into the kind being replaced. Its name is read while the new kind is built,
        // before the assignment; file must not be used after this line.
        a.kind = Action::Kind::openFile(*fresh, file->name);
        changed = true;
    }
    if (changed) {
        setActions(std::move(next));
        save();
    }
    return changed;
}

bool ActionStore::save()
{
    if (!m_storePath)
        return false;
    Json saved = Json::object();
    saved["revision"] = m_revision;
    Json list = Json::array();
    for (const Action &a : m_actions)
        list.push_back(encodeAction(a));
    saved["actions"] = std::move(list);
    saved["icons"] = kMaterial;
    // The language the labels are in now. The next load compares it with its own to decide whether
    // they need translating.
    saved["language"] = m_language.toStdString();
    return m_file->save(encodeJsonBytes(saved));
}

bool ActionStore::flush()
{
    return m_file->flush();
}

QString ActionStore::makeActionID() const
{
    for (;;) {
        // The first eight characters of a UUID are its first group of hexadecimal digits, so the
        // id holds no hyphen. Being that short it could repeat, hence the check against the list.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().left(8);
        if (!action(id))
            return id;
    }
}

bool ActionStore::isCoreOrCustom(const Action &action)
{
    // Must come before the other tests, because core ids are also protected or, for keep-awake, a
    // starter. So "volume-up" is true, "volume-mute" and "notes" are false, and an id from
    // makeActionID() is true.
    if (coreIDs().contains(action.id))
        return true;
    if (protectedIDs().contains(action.id))
        return false;
    for (const Action &s : starters()) {
        if (s.id == action.id)
            return false;
    }
    return true;
}

QString ActionStore::defaultGlyph(const Action &action)
{
    // Required built-ins get their own glyph back by id; other actions go by kind.
    if (const auto r = findIn(required(), action.id); r && r->icon.glyph)
        return *r->icon.glyph;
    using K = Action::Kind;
    switch (action.kind.kind()) {
    case K::Case::openApp: return QStringLiteral("web_asset");
    case K::Case::openURL: return QStringLiteral("public");
    case K::Case::copyText: return QStringLiteral("content_paste");
    case K::Case::webhook: return QStringLiteral("webhook");
    case K::Case::openFile: return QStringLiteral("description");
    case K::Case::shortcut: return QStringLiteral("keyboard");
    case K::Case::monitorInput: return QStringLiteral("monitor");
    case K::Case::keepAwake: return QStringLiteral("coffee");
    case K::Case::media: {
        const QString &v = action.kind.get<K::Media>()->value;
        if (v == QLatin1String("next")) return QStringLiteral("skip_next");
        if (v == QLatin1String("previous")) return QStringLiteral("skip_previous");
        if (v == QLatin1String("volumeUp")) return QStringLiteral("volume_up");
        if (v == QLatin1String("volumeDown")) return QStringLiteral("volume_down");
        if (v == QLatin1String("mute")) return QStringLiteral("volume_off");
        // Covers playPause as well as values that are not known; the power case below treats sleep
        // the same way.
        return QStringLiteral("play_circle");
    }
    case K::Case::power: {
        const QString &v = action.kind.get<K::Power>()->value;
        if (v == QLatin1String("restart")) return QStringLiteral("restart_alt");
        if (v == QLatin1String("shutdown")) return QStringLiteral("power_settings_new");
        return QStringLiteral("bedtime");
    }
    }
    return QStringLiteral("web_asset");
}

QList<Action> ActionStore::starters()
{
    return localizedTable().mid(0, 5);
}

QList<Action> ActionStore::defaults(const QString &language, const TranslationTables &translations)
{
    return tableIn(language, translations);
}

QList<Action> ActionStore::required()
{
    return localizedTable().mid(4);
}

QStringList ActionStore::protectedIDs()
{
    // The untranslated table is enough, as only the ids are used. keep-awake is left out here and
    // guarded by its kind in update() and remove().
    QStringList ids;
    for (const Action &a : portugueseTable().mid(5))
        ids.append(a.id);
    return ids;
}

QStringList ActionStore::coreIDs()
{
    return {
        QStringLiteral("keep-awake"), QStringLiteral("media-previous"), QStringLiteral("media-play-pause"),
        QStringLiteral("media-next"), QStringLiteral("volume-down"),    QStringLiteral("volume-up"),
    };
}

// Maps a built-in's id to its Portuguese label, the key for translation. youtube is left out, so
// load() never relabels it.
QHash<QString, QString> ActionStore::labelKeys()
{
    QHash<QString, QString> keys;
    for (const Action &a : portugueseTable()) {
        if (a.id != QLatin1String("youtube"))
            keys.insert(a.id, a.label);
    }
    return keys;
}

QList<Action> ActionStore::portugueseDefaults()
{
    return portugueseTable();
}

} // namespace brimtile
