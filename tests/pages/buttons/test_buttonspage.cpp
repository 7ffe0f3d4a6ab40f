// The buttons page's model over the app's real action store and deck
// settings: grouping, subtitles, creating, editing and deleting.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "actions/actionstore.h"
#include "actions/keypresser.h"
#include "base/resources.h"
#include "base/translations.h"
#include "platform/filebookmark.h"
#include "deck/decksettings.h"
#include "buttonspagemodel.h"
#include "pages/pagesdeck.h"
#include "platform/fake/fakekeyinjector.h"
#include "platform/fake/fakeremotekeyboard.h"

using namespace brimtile;
using test::PagesDeck;
using Kind = Action::Kind;

namespace {

// Every test action gets the same glyph and tint, so tests differ just in id, label and kind. The
// kind is taken by value and moved into the action.
Action make(const QString &id, const QString &label, Kind kind)
{
    return Action{id, label, Action::Icon::withGlyph(QStringLiteral("star")), QStringLiteral("blue"), std::move(kind)};
}

// Reads one role from every row, top to bottom, as text. Booleans pass through QVariant's string
// form, which is why the expectations below compare with "true" and "false".
QStringList column(const ButtonRowsModel &rows, int role)
{
    QStringList out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out.append(rows.data(rows.index(i), role).toString());
    return out;
}

// A page over a deck whose store holds only the built-ins and the given actions.
struct Page {
    // Member order matters: the store reference is bound through the deck, so the deck comes
    // first, and the page comes last so that it is destroyed before the store, settings and clock
    // it was given.
    PagesDeck deck{QStringLiteral("mesa.local"), false};
    ActionStore &store = deck.core->actions();
    std::unique_ptr<ButtonsPageModel> page;

    // With no arguments this gives a page over the built-ins alone. Passing a lookup replaces the
    // small one-app table below.
    explicit Page(const QList<Action> &user = {}, ButtonsPageModel::AppNameLookup apps = {})
    {
        // The loop runs over its own copy of the list, because removing from the store while
        // walking the store's list would disturb the iteration.
        for (const Action &a : QList<Action>(store.actions())) {
            if (!ButtonsPageModel::isBuiltIn(a))
                store.remove(a.id);
        }
        // The given actions go in before the model is made, so the model meets them at
        // construction and not as later changes.
        for (const Action &a : user)
            store.add(a);
        // An empty lookup is replaced by one that knows a single app. A returned name means the
        // app is installed here, and nullopt means it is not.
        if (!apps)
            apps = [](const QString &id) -> std::optional<QString> {
                if (id == QLatin1String("org.gnome.Calculator"))
                    return QStringLiteral("Calculadora");
                return std::nullopt;
            };
        page = std::make_unique<ButtonsPageModel>(store, deck.core->settings(), deck.clock, apps);
    }
};

} // namespace

// Checks the two groups separately: user rows are sorted by kind, while built-in rows are compared
// with the order read from the store itself.
TEST(ButtonsPage, UserButtonsGroupByKindAndBuiltInsKeepStoreOrder)
{
    // The actions are added in the order t1, w1, l1, a1, l2, f1, which differs from the expected
    // row order, so a list left in store order would fail.
    Page p({make(QStringLiteral("t1"), QStringLiteral("Texto"), Kind::copyText(QStringLiteral("x"))),
            make(QStringLiteral("w1"), QStringLiteral("Luz"), Kind::webhook(QStringLiteral("http://h/"), QStringLiteral("GET"))),
            make(QStringLiteral("l1"), QStringLiteral("Site"), Kind::openURL(QStringLiteral("https://a.org"))),
            make(QStringLiteral("a1"), QStringLiteral("Calc"), Kind::openApp(QStringLiteral("org.gnome.Calculator"))),
            make(QStringLiteral("l2"), QStringLiteral("Outro"), Kind::openURL(QStringLiteral("https://b.org"))),
            make(QStringLiteral("f1"), QStringLiteral("Pasta"), Kind::openFile(QByteArray("/"), QStringLiteral("raiz")))});
    ButtonRowsModel &user = *p.page->userButtons();
    // Kinds come out as app, link, file, text, webhook. Within one kind the store order holds: l1
    // was added before l2 and stays before it.
    EXPECT_EQ(column(user, ButtonRowsModel::IdRole),
              (QStringList{"a1", "l1", "l2", "f1", "t1", "w1"}));
    // The two "true" values belong to a1 and f1, the app and the file, whose targets can be
    // missing from this machine. Links, texts and webhooks have no such state.
    EXPECT_EQ(column(user, ButtonRowsModel::HasAvailabilityRole),
              (QStringList{"true", "false", "false", "true", "false", "false"}));

    QStringList builtIns;
    for (const Action &a : p.store.actions()) {
        if (ButtonsPageModel::isBuiltIn(a))
            builtIns.append(a.id);
    }
    // A fatal check, since the code below takes the first built-in id and needs the list to have
    // one.
    ASSERT_EQ(builtIns.size(), 11);
    EXPECT_EQ(column(*p.page->builtInButtons(), ButtonRowsModel::IdRole), builtIns);
    for (const QString &id : builtIns)
        EXPECT_FALSE(column(user, ButtonRowsModel::IdRole).contains(id));

    // Deleting the last user button empties the group; a built-in is never deleted.
    QSignalSpy counted(&user, &ButtonRowsModel::countChanged);
    // The ids are read once into a list before the first removal, so the loop is not affected by
    // rows vanishing under it.
    for (const QString &id : column(user, ButtonRowsModel::IdRole))
        p.page->remove(id);
    EXPECT_EQ(user.count(), 0);
    // Six rows go one by one, and the test asks just for at least one signal, leaving the exact
    // number of notifications open.
    EXPECT_GE(counted.count(), 1);
    // Both routes are tried on a built-in: asking opens no confirmation, and a direct remove
    // leaves all 11 rows in place.
    p.page->askDelete(builtIns.first());
    EXPECT_FALSE(p.page->confirmingDelete());
    p.page->remove(builtIns.first());
    EXPECT_EQ(p.page->builtInButtons()->count(), 11);
}

// Runs a table of actions through the model, one fresh page per row, and compares the subtitle
// each one gets.
TEST(ButtonsPage, SubtitlesByKind)
{
    // The folder is deleted with its contents when this object goes out of scope, so it has to
    // live until the last row has been checked.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notas.txt"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The bookmark is made afterwards, while the file exists.
    QFile(file).open(QIODevice::WriteOnly);
    const QByteArray bookmark = *FileBookmark::make(file);
    const QString longLine = QString(100, QLatin1Char('x'));
    struct Row {
        Action action;
        // UTF-8 text, or nullptr for the long text row, whose expected subtitle is built in the
        // loop.
        const char *subtitle;
    };
    // Several rows pair the same action with different labels. A label that already says the app,
    // media control or power action gets a general subtitle, as Calculadora gives "Abrir app";
    // another label, as Contas, gets the specific name. Texts and links show their first line that
    // is not empty, with U+2028, U+2029 and U+0085 counted as line breaks. A webhook shows its
    // method and host without port or path, or the first line of the address when it has no host.
    // Unknown media or power names fall back to the general text.
    const std::vector<Row> rows = {
        {make("a", "Calculadora", Kind::openApp("org.gnome.Calculator")), "Abrir app"},
        {make("a", "Contas", Kind::openApp("org.gnome.Calculator")), "Calculadora"},
        {make("a", "Sumiu", Kind::openApp("org.nowhere.App")), "Não instalado neste Mac"},
        {make("l", "Site", Kind::openURL("\n\nhttps://a.org/x\nsegunda")), "https://a.org/x"},
        {make("t", "Texto", Kind::copyText("\r\n\r\n" + longLine)), nullptr},
        {make("t", "Texto", Kind::copyText(QStringLiteral("um\u2028dois"))), "“um”"},
        {make("t", "Texto", Kind::copyText(QStringLiteral("\u0085três\u2029"))), "“três”"},
        {make("w", "Luz", Kind::webhook("https://casa.local:8123/api/x", "POST")), "POST casa.local"},
        {make("w", "Luz", Kind::webhook("sem host\noutra", "GET")), "GET sem host"},
        {make("f", "Notas", Kind::openFile(bookmark, "notas.txt")), "notas.txt"},
        {make("f", "Notas", Kind::openFile(QByteArray("/nao/existe"), "sumido.txt")), "Não encontrado: sumido.txt"},
        // Written from the key code and modifiers, whatever display text was stored.
        {make("s", "Copiar", Kind::shortcut(8, 0x100000, QStringLiteral("⌘C"))), "Super+C"},
        {make("s", "Apagar", Kind::shortcut(40, 0x60000, QStringLiteral("texto antigo"))), "Ctrl+Shift+K"},
        {make("volume-mute", "Tirar e pôr o som", Kind::media("mute")), "Mídia e volume"},
        {make("m", "Silêncio", Kind::media("mute")), "Tirar e pôr o som"},
        {make("m", "Estranho", Kind::media("nothing")), "Mídia e volume"},
        {make("power-restart", "Reiniciar", Kind::power("restart")), "O deck pergunta antes"},
        {make("power-restart", "Boot", Kind::power("restart")), "Reiniciar · o deck pergunta antes"},
        {make("p", "Estranho", Kind::power("nothing")), "Desligar, reiniciar ou repouso"},
        {make("monitor-input", "Monitor", Kind::monitorInput(15, 18)), "DisplayPort 1 ⇄ HDMI 2"},
        {make("keep-awake", "Acordado", Kind::keepAwake()), "Ligar e desligar"},
    };
    // A new page for each row lets ids such as "a" and "t" repeat in the table without clashing in
    // one store.
    for (const Row &row : rows) {
        const bool builtIn = ButtonsPageModel::isBuiltIn(row.action);
        Page p(builtIn ? QList<Action>() : QList<Action>{row.action});
        // The store already holds a built-in under this id, so the row's action replaces it. This
        // happens after the page was built, so the subtitle also depends on the model following
        // the store.
        if (builtIn)
            p.store.update(row.action);
        ButtonRowsModel &group = builtIn ? *p.page->builtInButtons() : *p.page->userButtons();
        // The built-in group holds other rows too, so the row is found by id. A missing id gives
        // -1, which the next check stops before it is used as an index.
        const int at = static_cast<int>(column(group, ButtonRowsModel::IdRole).indexOf(row.action.id));
        ASSERT_GE(at, 0) << qPrintable(row.action.id);
        // Makes sure the store kept the action exactly as given, so that a wrong subtitle points
        // to the model and not to a changed action.
        ASSERT_EQ(p.store.action(row.action.id), row.action);
        const QString subtitle = group.data(group.index(at), ButtonRowsModel::SubtitleRole).toString();
        // A 100-character line is cut to 59 characters plus the ellipsis, 60 in all, inside the
        // quotation marks.
        const QString expected = row.subtitle ? QString::fromUtf8(row.subtitle)
                                              : QStringLiteral("“") + QString(59, QLatin1Char('x')) + QStringLiteral("…”");
        // Compared as std::string so that a failure prints readable text, with the label telling
        // which row it was.
        EXPECT_EQ(subtitle.toStdString(), expected.toStdString()) << qPrintable(row.action.label);
    }
    // Leading vertical tab and form feed count as line ends and are skipped. Exactly 60 characters
    // come back whole, which marks the edge of the shortening seen above.
    EXPECT_EQ(ButtonsPageModel::firstLine(QStringLiteral("\v\f") + QString(60, QLatin1Char('y'))), QString(60, QLatin1Char('y')));
    EXPECT_EQ(ButtonsPageModel::firstLine(QString()), QString());
}

// Built-in buttons made in an English session carry English labels: they
// are still their own title, so the Portuguese page adds no subtitle naming
// the media key or the power action again. The rows tell that from the
// tables read when the app started: here the tables' folder is gone before
// the first row is asked for.
TEST(ButtonsPage, BuiltInLabelsOfTheSessionsLanguageAreTheirOwnTitleWithNoTableFileRead)
{
    PagesDeck deck{QStringLiteral("mesa.local"), false};
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    for (const char *language : {"en.lproj", "pt-BR.lproj"}) {
        const QString folder = QString::fromLatin1(language);
        // QFile::copy does not create missing folders, so each language folder has to be made
        // first.
        ASSERT_TRUE(QDir(copy.path()).mkpath(folder));
        ASSERT_TRUE(QFile::copy(resourcesDir() + QLatin1Char('/') + folder + QStringLiteral("/Localizable.json"),
                                copy.filePath(folder + QStringLiteral("/Localizable.json"))));
    }
    // The tables are built while the copied files exist and the folder is removed right after, so
    // whatever uses them from here on has to work from memory.
    const TranslationTables tables(copy.path());
    ASSERT_TRUE(copy.remove());
    ActionStore english(std::nullopt, deck.clock, ActionStore::defaults(QStringLiteral("en"), tables),
                        QStringLiteral("en"), ActionStore::bundledResources(deck.core->icons(), tables));
    // Confirms that the store really carries English labels. Without this, the subtitle checks
    // below could pass on Portuguese labels and prove nothing.
    ASSERT_EQ(english.action(QStringLiteral("media-play-pause"))->label, QStringLiteral("Play or pause"));
    // Gives one built-in a label that differs from its default, for the last check of this test.
    english.update(make(QStringLiteral("volume-mute"), QStringLiteral("Silêncio"), Kind::media(QStringLiteral("mute"))));
    // This lookup reports every app as not installed; the rows checked here are media and power
    // buttons.
    ButtonsPageModel page(english, deck.core->settings(), deck.clock, [](const QString &) { return std::nullopt; });
    ButtonRowsModel &rows = *page.builtInButtons();
    const QStringList ids = column(rows, ButtonRowsModel::IdRole);
    const auto subtitleOf = [&](const char *id) {
        // Rows are looked up through the id list read once above, which stays valid because the
        // store is not changed after that.
        return rows.data(rows.index(int(ids.indexOf(QString::fromLatin1(id)))), ButtonRowsModel::SubtitleRole).toString();
    };
    EXPECT_EQ(subtitleOf("media-play-pause"), QStringLiteral("Mídia e volume"));
    EXPECT_EQ(subtitleOf("power-restart"), QStringLiteral("O deck pergunta antes"));
    // A label the user changed still names what the button does.
    EXPECT_EQ(subtitleOf("volume-mute"), QStringLiteral("Tirar e pôr o som"));
}

TEST(ButtonsPage, FileRowsFollowTheirFileEveryFiveSeconds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plano.md"));
    QFile(file).open(QIODevice::WriteOnly);
    Page p({make("f", "Plano", Kind::openFile(*FileBookmark::make(file), "plano.md")),
            make("l", "Site", Kind::openURL("https://a.org"))});
    // Links sort before files, so the file button is row 1 although it was added first. The check
    // on the id below guards that assumption.
    ButtonRowsModel &user = *p.page->userButtons();
    // Asks the model again on each call, so the same lambda gives the text before and after the
    // file moves.
    const auto subtitle = [&] { return user.data(user.index(1), ButtonRowsModel::SubtitleRole).toString(); };
    ASSERT_EQ(user.data(user.index(1), ButtonRowsModel::IdRole).toString(), QStringLiteral("f"));
    EXPECT_EQ(subtitle(), QStringLiteral("plano.md"));

    // Attached before the file moves, so a redraw that came too early would be counted.
    QSignalSpy redrawn(&user, &QAbstractItemModel::dataChanged);
    // The file is moved into a folder named .Trash and not deleted. It still exists there, yet the
    // row has to report it as not found.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral(".Trash")));
    ASSERT_TRUE(QFile::rename(file, dir.filePath(QStringLiteral(".Trash/plano.md"))));
    // The fake clock moves without real waiting. One millisecond short of the interval nothing may
    // be redrawn, and the next millisecond completes it.
    p.deck.clock.advance(std::chrono::milliseconds(ButtonsPageModel::kRedrawFilesMs - 1));
    EXPECT_EQ(redrawn.count(), 0);
    p.deck.clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(redrawn.count(), 1) << "only the open-file row";
    // The first argument of dataChanged is the top left index of the changed range, here the
    // file's row.
    EXPECT_EQ(redrawn.first().at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(subtitle(), QStringLiteral("Não encontrado: plano.md"));
}

// The editor's app row names an app as the page's subtitle does (the
// installed app's name in the app's language), not by the name the draft
// was made with; an app that is missing here is named and said missing,
// the app of a built-in button by its kind, never by its id.
TEST(ButtonsPage, EditorNamesTheAppAndSaysWhenItIsMissing)
{
    Page p({make(QStringLiteral("a1"), QStringLiteral("Contas"), Kind::openApp(QStringLiteral("org.gnome.Calculator"))),
            make(QStringLiteral("a2"), QStringLiteral("Sumiu"), Kind::openApp(QStringLiteral("org.nowhere.App")))});
    EXPECT_EQ(column(*p.page->userButtons(), ButtonRowsModel::SubtitleRole).first(), QStringLiteral("Calculadora"));
    // These two are added after the page exists. The lookup does not know their app ids, so
    // "Calculadora" for the first comes neither from the lookup nor from its label, Contas.
    p.store.add(make(QStringLiteral("calculator"), QStringLiteral("Contas"), Kind::openApp(QStringLiteral("com.apple.calculator"))));
    p.store.add(make(QStringLiteral("notes"), QStringLiteral("Notas"), Kind::openApp(QStringLiteral("com.apple.Notes"))));
    struct Row {
        const char *id;
        const char *name;
        bool installed;
    };
    // The a2 row shows the raw app id: the app is not installed and the button is not a built-in,
    // so there is no better name to give.
    const Row rows[] = {
        {"a1", "Calculadora", true},
        {"a2", "org.nowhere.App", false},
        {"calculator", "Calculadora", false},
        {"notes", "Notas", false},
    };
    for (const Row &row : rows) {
        // Each pass opens a button while the previous editor is still open, so the editor pointer
        // is fetched again after every call.
        p.page->edit(QString::fromLatin1(row.id));
        ButtonEditorModel *editor = p.page->editor();
        ASSERT_NE(editor, nullptr) << row.id;
        EXPECT_EQ(editor->appName(), QString::fromUtf8(row.name)) << row.id;
        EXPECT_EQ(editor->isAppInstalled(), row.installed) << row.id;
        EXPECT_EQ(editor->appStatus(), row.installed ? QString() : QStringLiteral("Não instalado neste Mac")) << row.id;
    }
    // Choosing an installed app in the chooser ends the missing state.
    p.page->edit(QStringLiteral("a2"));
    // Nothing is saved here: the choice alone has to update the installed state and clear the
    // status text.
    p.page->editor()->chooseApp(QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculadora"));
    EXPECT_TRUE(p.page->editor()->isAppInstalled());
    EXPECT_EQ(p.page->editor()->appStatus(), QString());
}

// The accessibility row goes with what needs the presser's permission on
// this desktop: shortcuts always; the keyboard's media keys only where they
// press keys (XTest on X11), not where the permission is the desktop's
// consent to remote control (Wayland), since media keys reach the players
// there. The volume controls never.
TEST(ButtonsPage, EditorShowsTheAccessibilityRowOnlyForWhatNeedsItHere)
{
    // Expected visibility of the row for one button, by the kind of presser the page is given.
    struct Row {
        const char *id;
        bool onX11;
        bool onWayland;
    };
    const Row rows[] = {
        {"keys1", true, true},
        {"media-play-pause", true, false},
        {"media-next", true, false},
        {"volume-up", false, false},
        {"hook1", false, false},
    };
    FakeClock clock;
    // The two pressers differ in which backend they hold: a key injector alone for X11, a remote
    // keyboard alone for Wayland. Both are declared outside the loop and so outlive the pages that
    // point to them.
    KeyPresser x11(std::make_shared<FakeKeyInjector>(), nullptr, clock);
    KeyPresser wayland(nullptr, std::make_shared<FakeRemoteKeyboard>(), clock);
    for (const bool onWayland : {false, true}) {
        SCOPED_TRACE(onWayland ? "wayland" : "x11");
        // Each pass starts with a new deck, so keys1 and hook1 can be added again under the same
        // ids.
        PagesDeck deck{QStringLiteral("mesa.local"), false};
        ActionStore &store = deck.core->actions();
        store.add(make(QStringLiteral("keys1"), QStringLiteral("Apagar linha"),
                       Kind::shortcut(40, 0x60000, QStringLiteral("⌃⇧K"))));
        store.add(make(QStringLiteral("hook1"), QStringLiteral("Luz"),
                       Kind::webhook(QStringLiteral("http://h/"), QStringLiteral("GET"))));
        ButtonsPageModel page(store, deck.core->settings(), deck.clock,
                              ButtonsPageModel::Controls{onWayland ? &wayland : &x11, nullptr, nullptr, {},
                                                         QStringLiteral("pt-BR")});
        // Access is present on both desktops, so the row's visibility below depends on what the
        // button needs and not on whether permission is missing.
        ASSERT_TRUE(page.hasKeyAccess());
        for (const Row &row : rows) {
            page.edit(QString::fromLatin1(row.id));
            ButtonEditorModel *editor = page.editor();
            ASSERT_NE(editor, nullptr) << row.id;
            EXPECT_EQ(editor->showsAccessibility(), onWayland ? row.onWayland : row.onX11) << row.id;
        }
        // A user's media button that changes its control follows it.
        page.newButton();
        ButtonEditorModel *editor = page.editor();
        ASSERT_NE(editor, nullptr);
        // The draft goes from shortcut, which shows the row on both desktops, to a media control.
        // With playPause it has to match the media-play-pause row of the table: shown on X11,
        // hidden on Wayland.
        editor->setKind(QStringLiteral("shortcut"));
        EXPECT_TRUE(editor->showsAccessibility());
        editor->setKind(QStringLiteral("media"));
        editor->setMedia(QStringLiteral("playPause"));
        EXPECT_EQ(editor->showsAccessibility(), !onWayland);
    }
}

// One long sequence over a single page. Later steps reuse the buttons that earlier steps saved, so
// their order matters.
TEST(ButtonsPage, CreateEditAndDeleteGoThroughTheStore)
{
    Page p;
    DeckSettings &settings = p.deck.core->settings();
    // The starting revision, against which the saves below are counted.
    const qint64 revision = p.store.revision();

    // A new button.
    p.page->newButton();
    ButtonEditorModel *editor = p.page->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isNew());
    EXPECT_EQ(editor->draft(), ButtonsPageModel::newDraft());
    // The id is fixed when the editor opens, before anything is stored, so it can be remembered
    // here and looked up after saving.
    const QString id = p.page->editingId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(id).hasMatch()) << qPrintable(id);
    editor->setKind(QStringLiteral("webhook"));
    // Picking a kind on a new button also picks a matching glyph.
    EXPECT_EQ(editor->glyph(), QStringLiteral("webhook"));
    editor->setLabel(QStringLiteral("  Luz  "));
    editor->setWebhookURL(QStringLiteral("http://127.0.0.1:9/luz"));
    // Attached after the editor opened, so the one signal expected below is the editor closing on
    // save.
    QSignalSpy editorChanged(p.page.get(), &ButtonsPageModel::editorChanged);
    editor->save();
    // Saving closes the editor, so the local pointer is not used again and later steps ask the
    // page for the current one.
    EXPECT_EQ(p.page->editor(), nullptr);
    EXPECT_EQ(editorChanged.count(), 1);
    // A whole new button counts as one store change, however many fields were set in the draft.
    EXPECT_EQ(p.store.revision(), revision + 1);
    const auto stored = p.store.action(id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->label, QStringLiteral("Luz"));
    // No method was chosen in the editor, so POST is what a new webhook starts with. The label
    // above lost its outer spaces in the same save.
    EXPECT_EQ(stored->kind, Kind::webhook(QStringLiteral("http://127.0.0.1:9/luz"), QStringLiteral("POST")));
    EXPECT_EQ(column(*p.page->userButtons(), ButtonRowsModel::IdRole), QStringList{id});

    // Saving without a change leaves the revision.
    p.page->edit(id);
    ASSERT_NE(p.page->editor(), nullptr);
    EXPECT_FALSE(p.page->editor()->isNew());
    EXPECT_TRUE(p.page->editor()->canDelete());
    p.page->editor()->save();
    EXPECT_EQ(p.store.revision(), revision + 1);

    // A new button whose id got taken meanwhile gets a fresh one.
    p.page->newButton();
    const QString taken = p.page->editingId();
    // Takes the open editor's id by adding another button under it, before the draft is saved.
    p.store.add(make(taken, QStringLiteral("Outro"), Kind::openURL(QStringLiteral("https://o.org"))));
    p.page->editor()->setKind(QStringLiteral("text"));
    p.page->editor()->setLabel(QStringLiteral("Copiar"));
    p.page->editor()->setText(QStringLiteral("oi"));
    p.page->editor()->save();
    EXPECT_EQ(p.store.action(taken)->label, QStringLiteral("Outro")) << "the other button is untouched";
    // The replacement id is not known to the test, so the saved button is counted by label.
    // Exactly one shows that it was neither lost nor stored twice.
    const auto copies = std::count_if(p.store.actions().begin(), p.store.actions().end(),
                                      [](const Action &a) { return a.label == QLatin1String("Copiar"); });
    EXPECT_EQ(copies, 1);

    // Built-in buttons open without delete and keep their kind at save.
    p.page->edit(QStringLiteral("keep-awake"));
    ASSERT_NE(p.page->editor(), nullptr);
    EXPECT_FALSE(p.page->editor()->canDelete());
    // Cancel closes the editor as save does.
    p.page->editor()->cancel();
    EXPECT_EQ(p.page->editor(), nullptr);
    // Calls the page's save directly with a text draft under a built-in id, going round the
    // editor, to show that the page itself keeps a built-in's kind.
    ButtonDraft forged(*p.store.action(QStringLiteral("volume-mute")));
    forged.kind = ButtonDraft::Kind::text;
    forged.text = QStringLiteral("x");
    p.page->save(forged, QStringLiteral("volume-mute"), false);
    EXPECT_TRUE(p.store.action(QStringLiteral("volume-mute"))->kind.is(Kind::Case::media));

    // Visibility, then deleting through the confirmation drops it.
    p.page->setShow(id, QStringLiteral("never"));
    // Visibility lives in the deck settings under a prefixed id, apart from the action in the
    // store. That is why deletion has to clean up in two places.
    EXPECT_EQ(settings.show(DeckSettings::kActionPrefix + id), DeckSettings::Show::never);
    const QStringList ids = column(*p.page->userButtons(), ButtonRowsModel::IdRole);
    EXPECT_EQ(column(*p.page->userButtons(), ButtonRowsModel::ShowRole).at(ids.indexOf(id)), QStringLiteral("never"));
    p.page->askDelete(id);
    EXPECT_TRUE(p.page->confirmingDelete());
    EXPECT_EQ(p.page->deleteTitle().toStdString(), "Apagar “Luz”?");
    // Cancelling has to leave the button in the store, and asking again afterwards has to work.
    p.page->cancelDelete();
    EXPECT_TRUE(p.store.action(id).has_value());
    p.page->askDelete(id);
    p.page->confirmDelete();
    EXPECT_FALSE(p.store.action(id).has_value());
    // The entry itself must be gone from the map, not just set back to some default value.
    EXPECT_FALSE(settings.values().show.count(DeckSettings::kActionPrefix + id));

    // Deleting from the editor does the same.
    const QString copyId = std::find_if(p.store.actions().begin(), p.store.actions().end(), [](const Action &a) {
                               return a.label == QLatin1String("Copiar");
                           })->id;
    // Hides the button first, so that deleting it has a visibility entry to drop. Its id was found
    // by label, since the save above replaced the one the editor had.
    p.page->setShow(copyId, QStringLiteral("never"));
    p.page->edit(copyId);
    // This route goes straight from the editor, without askDelete and confirmDelete, and has to
    // clear both the action and its setting.
    p.page->editor()->deleteConfirmed();
    EXPECT_FALSE(p.store.action(copyId).has_value());
    EXPECT_FALSE(settings.values().show.count(DeckSettings::kActionPrefix + copyId));
}
