#pragma once

#include <functional>
#include <optional>

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>

#include "actions/action.h"
#include "buttoneditor.h"

namespace brimtile {

class Clock;

class ActionStore;
class AppChooserModel;
class DeckSettings;
class FileChooserModel;
class IconCatalog;
class IconPickerModel;
class InstalledApps;
class KeyAccessModel;
class KeyPresser;
class MonitorInput;
class MonitorNowModel;

// One kind of button as the buttons page groups them.
struct ButtonKindRow final {
    const char *id;
    bool hasAvailability = false;
    Action::Kind::Case accepts;

    // "Abrir app", …, in the app's language.
    QString title() const;

    // The ten rows in grouping order; every action kind is in exactly one.
    static const QList<ButtonKindRow> &all();
    static const ButtonKindRow &of(Action::Kind::Case c);
};

class ButtonsPageModel;

// One group of the buttons page: its buttons, each with its chip, name,
// subtitle and deck visibility. The subtitle is worked out on every read, so
// an app or a file is looked up again whenever the row is redrawn.
class ButtonRowsModel final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the buttons page")
    Q_DISABLE_COPY_MOVE(ButtonRowsModel)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        LabelRole,
        UsesEmojiRole,
        EmojiRole,
        GlyphRole,       // "bolt" when the icon has none
        ColorRole,
        SubtitleRole,    // the action's subtitle, else its kind's title
        HasAvailabilityRole,
        ShowRole,        // "always", "whenAvailable" or "never"
        BuiltInRole,
        OpensFileRole,   // redrawn every 5 s
    };

    struct Entry {
        ButtonKindRow kind;
        Action action;
    };

    explicit ButtonRowsModel(ButtonsPageModel &page, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_entries.size()); }
    const QList<Entry> &entries() const { return m_entries; }

    void setEntries(QList<Entry> entries);
    // Tells the views that these roles of the matching rows may read otherwise.
    void redraw(const QList<int> &roles, const std::function<bool(const Entry &)> &which);

Q_SIGNALS:
    void countChanged();

private:
    ButtonsPageModel &m_page;
    QList<Entry> m_entries;
};

// The buttons page: the user's buttons grouped by kind and the built-in
// ones, each with its deck visibility; creating, editing and deleting them.
// It is the one place that adds, updates and removes actions. While an edit
// is in progress `editor` holds the editor's form.
class ButtonsPageModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page models")
    Q_DISABLE_COPY_MOVE(ButtonsPageModel)
    Q_PROPERTY(brimtile::ButtonRowsModel *userButtons READ userButtons CONSTANT FINAL)
    Q_PROPERTY(brimtile::ButtonRowsModel *builtInButtons READ builtInButtons CONSTANT FINAL)
    Q_PROPERTY(brimtile::ButtonEditorModel *editor READ editor NOTIFY editorChanged FINAL)
    // The id the edited button will carry ("" when none is edited).
    Q_PROPERTY(QString editingId READ editingId NOTIFY editorChanged FINAL)
    // The delete confirmation asked from a row's menu.
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete NOTIFY deletingChanged FINAL)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY deletingChanged FINAL)
    // Which of the editor's controls can be made.
    Q_PROPERTY(bool hasKeyAccess READ hasKeyAccess CONSTANT FINAL)
    Q_PROPERTY(bool hasMonitor READ hasMonitor CONSTANT FINAL)
    Q_PROPERTY(bool hasIcons READ hasIcons CONSTANT FINAL)
    Q_PROPERTY(bool hasChoosers READ hasChoosers CONSTANT FINAL)
    Q_MOC_INCLUDE("appchoosermodel.h")
    Q_MOC_INCLUDE("filechoosermodel.h")
    Q_MOC_INCLUDE("iconpickermodel.h")
    Q_MOC_INCLUDE("editorrowmodels.h")
public:
    // What the editor's controls work on; without them (nullptr) those
    // controls are not offered. None of it is owned.
    struct Controls {
        KeyPresser *keys = nullptr;
        MonitorInput *monitor = nullptr;
        const IconCatalog *icons = nullptr;
        // The application folders and the app's language, for the app
        // chooser and the apps' names.
        QStringList appFolders;
        QString language;
    };

    // Looks up the display name of an installed app by its id.
    using AppNameLookup = std::function<std::optional<QString>(const QString &bundleID)>;
    static constexpr int kFileRedrawMs = 5000;

    // store and settings are not owned and must outlive the page. appName:
    // the app lookup of the subtitles (the desktop's apps by default).
    // The rows of open-file buttons are redrawn every kRedrawFilesMs on
    // clock, for as long as the model lives (its page is shown).
    ButtonsPageModel(ActionStore &store, DeckSettings &settings, Clock &clock, AppNameLookup appName = {},
                     QObject *parent = nullptr);
    // With the editor's controls; the apps' names come from the
    // application folders, read again whenever one changes.
    ButtonsPageModel(ActionStore &store, DeckSettings &settings, Clock &clock, Controls controls,
                     QObject *parent = nullptr);
    ~ButtonsPageModel() override;

    static constexpr int kRedrawFilesMs = 5000;

    ButtonRowsModel *userButtons() { return &m_user; }
    ButtonRowsModel *builtInButtons() { return &m_builtIn; }
    ButtonEditorModel *editor() const { return m_editor; }
    QString editingId() const { return m_editor ? m_editingId : QString(); }
    bool confirmingDelete() const { return m_deleting.has_value(); }
    bool hasKeyAccess() const { return m_controls.keys != nullptr; }
    bool hasMonitor() const { return m_controls.monitor != nullptr; }
    bool hasIcons() const { return m_controls.icons != nullptr; }
    bool hasChoosers() const { return m_apps != nullptr; }
    QString deleteTitle() const;

    // Opens the editor on a new button, or on the stored action with this id.
    Q_INVOKABLE void newButton();
    Q_INVOKABLE void edit(const QString &id);
    // Removes the action, then its show setting.
    Q_INVOKABLE void remove(const QString &id);
    // The row menu's "Apagar…": asks first (never for a built-in button).
    Q_INVOKABLE void askDelete(const QString &id);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();
    // Writes the deck visibility of a button by its raw name.
    Q_INVOKABLE void setShow(const QString &id, const QString &show);
    // The page came on screen: stale file bookmarks are renewed.
    Q_INVOKABLE void appeared();
    // The open-file rows read their files again (every 5 s while shown).
    void redrawFiles();

    // The models of the editor's controls, owned by the editor being shown
    // (nullptr without the controls or without an editor).
    Q_INVOKABLE brimtile::KeyAccessModel *keyAccess();
    Q_INVOKABLE brimtile::MonitorNowModel *monitorNow();
    Q_INVOKABLE brimtile::IconPickerModel *iconPicker(const QString &glyph);
    Q_INVOKABLE brimtile::AppChooserModel *appChooser();
    Q_INVOKABLE brimtile::FileChooserModel *fileChooser();

    // Stores an edited draft: added when no action has the id, else
    // updated. A new button whose id was taken meanwhile gets a fresh one.
    void save(const ButtonDraft &draft, const QString &id, bool isNew);

    // The row's subtitle, or nothing (the kind's title is shown instead).
    std::optional<QString> subtitle(const Action &action) const;
    // Whether label is the built-in title's text, in the windows' language
    // or in the action store's (a built-in's label is made in the latter).
    bool isTitleOf(const QString &label, const QString &portugueseTitle) const;
    QString showOf(const QString &id) const;
    // The first non-empty line, cut to 60 characters with "…".
    static QString firstLine(const QString &text);
    // The draft a new button starts from.
    static ButtonDraft newDraft();
    static bool isBuiltIn(const Action &action);

Q_SIGNALS:
    void editorChanged();
    void deletingChanged();

private:
    void reload();
    void openEditor(ButtonDraft draft, const QString &id, bool isNew);
    void closeEditor();

    void scheduleFileRedraw();

    ActionStore &m_store;
    Clock &m_clock;
    QPointer<DeckSettings> m_settings;
    Controls m_controls;
    InstalledApps *m_apps = nullptr;
    AppNameLookup m_appName;
    ButtonRowsModel m_user;
    ButtonRowsModel m_builtIn;
    QPointer<ButtonEditorModel> m_editor;
    QString m_editingId;
    std::optional<Action> m_deleting;
};

} // namespace brimtile
