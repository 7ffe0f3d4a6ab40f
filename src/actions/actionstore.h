#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "actions/action.h"

namespace brimtile {

class Clock;
class IconCatalog;
class TranslationTables;

class StoredFile;

// The deck's actions in their order, with a revision that decks follow, kept
// in actions.json. Supplies the built-in actions and brings older files up to
// date when it loads. Main thread only.
class ActionStore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActionStore)
    Q_PROPERTY(QList<brimtile::Action> actions READ actions NOTIFY actionsChanged FINAL)
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged FINAL)
    Q_PROPERTY(QString language READ language CONSTANT FINAL)
public:
    // What loading needs of the bundled resources.
    struct Resources final {
        // The glyph names of the icon folder; nothing when the folder is
        // missing or could not be listed (glyph names are then not checked).
        std::optional<QSet<QString>> glyphNames;
        // The translation tables that name the built-ins in a language
        // (required; they must outlive the store).
        const TranslationTables *translations = nullptr;
    };
    // The resources of an icon catalogue and of the app's translation tables.
    static Resources bundledResources(const IconCatalog &icons, const TranslationTables &translations);

    // How the file was found when the store loaded.
    enum class LoadState {
        NoStorage,   // no path: defaults in memory
        Missing,     // no file: defaults, written at once
        Loaded,      // read and brought up to date
        Unreadable,  // present but unreadable or undecodable: defaults, kept aside before the first save
    };

    // Builds the store and loads it. storePath is the actions.json path, or
    // nothing while storage is off; clock times the retries of a failed save
    // and must outlive the store.
    ActionStore(std::optional<QString> storePath, Clock &clock, QList<Action> defaults, QString language,
                Resources resources, QObject *parent = nullptr);
    ~ActionStore() override;

    const QList<Action> &actions() const { return m_actions; }
    qint64 revision() const { return m_revision; }
    const QString &language() const { return m_language; }
    const std::optional<QString> &storePath() const { return m_storePath; }
    LoadState loadState() const { return m_loadState; }
    // A built-in's Portuguese text in the store's language: as its table
    // has it, or the text itself where the table has none.
    QString inLanguage(const QString &portuguese) const;

    // The first action with this id.
    std::optional<Action> action(const QString &id) const;
    // Appends without looking at the id, then bump().
    void add(const Action &action);
    // Replaces the action with the same id when the rules allow it, then bump().
    // Returns whether it replaced.
    bool update(const Action &action);
    // Removes every action with this id unless it is keep-awake or protected,
    // then bump(). Returns whether it removed.
    bool remove(const QString &id);
    // Revision plus one, save(), then the change callback.
    void bump();
    // Re-makes stale file bookmarks; saves when one changed. Returns whether
    // one changed.
    bool refreshBookmarks();
    // Writes actions.json (when there is a path). Returns whether it reached the disk.
    bool save();
    // Writes a pending save now (at quit). Returns false while it still fails.
    bool flush();

    // A new id for an action made on this computer: the first 8 characters
    // of a new lowercased UUID, drawn again until no stored action uses it.
    QString makeActionID() const;

    // True for the core ids; false for the other protected ids and the
    // starters; true for every other (user-made) action.
    static bool isCoreOrCustom(const Action &action);
    // The glyph that replaces one the icon catalogue lacks.
    static QString defaultGlyph(const Action &action);

    // The built-in actions, with their labels in the language of the
    // installed translator at the time of the call.
    static QList<Action> starters();        // calculator … keep-awake
    // The defaults with their labels in language's table (the Portuguese
    // labels where it has none), whatever translator is installed.
    static QList<Action> defaults(const QString &language, const TranslationTables &translations);
    static QList<Action> required();        // keep-awake, media, volume, power, monitor input (11)
    static QStringList protectedIDs();      // ids of the system actions (10)
    static QStringList coreIDs();           // 6 ids
    // Id → Portuguese label of the built-ins whose label is translated (14).
    static QHash<QString, QString> labelKeys();
    // The built-ins with their Portuguese labels, not translated.
    static QList<Action> portugueseDefaults();

    static constexpr const char *kYouTubeURL = "https://www.youtube.com/";

Q_SIGNALS:
    void actionsChanged();
    void revisionChanged();
    // After an edit bumped the revision (and saved): the revision decks get.
    void changed(qint64 revision);

private:
    void load(QList<Action> defaults);
    void startFromDefaults(QList<Action> defaults);
    void setActions(QList<Action> actions);
    void setRevision(qint64 revision);

    std::optional<QString> m_storePath;
    QString m_language;
    Resources m_resources;
    StoredFile *m_file = nullptr;
    QList<Action> m_actions;
    qint64 m_revision = 1;
    LoadState m_loadState = LoadState::NoStorage;
};

} // namespace brimtile
