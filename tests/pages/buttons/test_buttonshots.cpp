// The buttons page and the button editor of several kinds on a real X
// server, saved as PNGs for people to look at; the checks are on geometry.

#include <gtest/gtest.h>

#include <QAccessible>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "actions/actionstore.h"
#include "actions/keypresser.h"
#include "base/iconcatalog.h"
#include "base/resources.h"
#include "base/translations.h"
#include "deck/decksettings.h"
#include "buttoneditor.h"
#include "buttonspagemodel.h"
#include "iconimageprovider.h"
#include "pages/contrast.h"
#include "pages/pagestesting.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakeremotekeyboard.h"
#include "support/testsupport.h"

using namespace brimtile;
using brimtile::test::findItem;

namespace {

// The window is 763 wide and the page takes that less 56, with x at 28, so it is 707 wide with
// equal margins; the 36 added to the scrolled height are 8 above and 28 below. The Binding passes
// the window's dark property on to Styles, so a test switches the scheme by setting that one
// property. The page is a required property and must be given at creation.
const char *const kWindow = R"(
import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

ApplicationWindow {
    id: window
    required property ButtonsPageModel page
    property bool dark: false
    width: 763
    height: 700
    color: dark ? Colors.windowBackground : Styles.lightDetailBackground
    Binding { target: Styles; property: "dark"; value: window.dark }
    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: view.height + 36
        ButtonsPageView {
            id: view
            objectName: "buttonsPage"
            x: 28
            y: 8
            width: parent.width - 56
            page: window.page
        }
    }
}
)";

// The folder is made on demand; mkpath also succeeds when it is already there, so each shot may
// call this. BRIMTILE_SHOTS_DIR has to be a string literal, because it is joined to "/" by the
// compiler.
QString shotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(BRIMTILE_SHOTS_DIR));
    return QStringLiteral(BRIMTILE_SHOTS_DIR "/") + name + QStringLiteral(".png");
}

// Text is read as UTF-8 because labels such as "Relatório" hold accented letters. The kind is
// taken by value and moved into the action, so callers can pass a temporary without a further
// copy.
Action make(const char *id, const char *label, const char *glyph, const char *color, Action::Kind kind)
{
    return Action{QString::fromUtf8(id), QString::fromUtf8(label), Action::Icon::withGlyph(QString::fromUtf8(glyph)),
                  QString::fromUtf8(color), std::move(kind)};
}

// The buttons page with a few buttons of several kinds, in its own window;
// with keys, the editor's accessibility row over that presser.
struct ButtonsWindow {
    // The order of the members matters. They are built from top to bottom, and the store uses the
    // clock, icons and translations, while the page uses the store and settings. They are
    // destroyed in reverse, so the window goes before the engine that made it and the page it
    // shows.
    FakeClock clock;
    const IconCatalog icons{QStringLiteral(BRIMTILE_ICON_FOLDER)};
    const TranslationTables translations{resourcesDir()};
    // The locale is fixed at pt-BR here and in the page's controls, since the tests compare
    // Portuguese text and must not depend on the machine's language.
    ActionStore store{std::nullopt, clock, ActionStore::defaults(QStringLiteral("pt-BR"), translations), QStringLiteral("pt-BR"),
                      ActionStore::bundledResources(icons, translations)};
    DeckSettings settings{std::nullopt, clock};
    ButtonsPageModel page;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    // Belongs to the window and is null until show() has succeeded, so lookups must wait until
    // then.
    QQuickItem *root = nullptr;

    // The presser is passed on as a plain pointer and is not owned here: a caller that gives one
    // declares it before this object, so that it lives longer.
    explicit ButtonsWindow(KeyPresser *keys = nullptr)
        : page(store, settings, clock, ButtonsPageModel::Controls{keys, nullptr, &icons, {}, QStringLiteral("pt-BR")})
    {
        using K = Action::Kind;
        // These five join the actions the store starts with, and their ids are what the tests look
        // up: a row's object name is "buttonRow_" followed by the id. The file's path is meant not
        // to exist, since one test reads the subtitle of a missing file.
        store.add(make("hook1", "Luz da sala", "webhook", "yellow",
                       K::webhook(QStringLiteral("https://casa.local:8123/api/webhook/luz"), QStringLiteral("POST"),
                                  QStringLiteral("{\"on\": true}"))));
        store.add(make("text1", "Assinatura", "content_paste", "green", K::copyText(QStringLiteral("Abraços,\nAna"))));
        store.add(Action{QStringLiteral("emoji1"), QStringLiteral("Jogo"), Action::Icon::withEmoji(QStringLiteral("🎮")),
                         QStringLiteral("purple"), K::openURL(QStringLiteral("https://store.steampowered.com"))});
        store.add(make("file1", "Relatório", "description", "gray",
                       K::openFile(QByteArray("/nao/existe/relatorio.pdf"), QStringLiteral("relatorio.pdf"))));
        store.add(make("keys1", "Apagar linha", "keyboard", "blue", K::shortcut(40, 0x60000, QStringLiteral("⌃⇧K"))));
        // Lets the engine find the Brimtile.Pages module among the compiled resources; without it
        // the import in kWindow could not be resolved from there.
        engine.addImportPath(QStringLiteral("qrc:/"));
        // The engine takes ownership of an image provider, so this object is not deleted here.
        engine.addImageProvider(QStringLiteral("icon"), new IconImageProvider(QStringLiteral(BRIMTILE_ICON_FOLDER)));
    }

    // Makes and shows the window; a failed assertion when it cannot.
    void show()
    {
        QQmlComponent component(&engine);
        // The source is the string itself. The URL names no real file; it serves as the base for
        // relative paths and as the name shown in error messages.
        component.setData(kWindow, QUrl::fromLocalFile(QStringLiteral("/buttons-window/ButtonsWindow.qml")));
        ASSERT_TRUE(component.isReady()) << qPrintable(component.errorString());
        // The page goes in as an initial property because a required property that is unset when
        // the object is created makes creation fail. The unique_ptr then owns the window, and a
        // root object of another type would become null here and be caught by the next assertion.
        window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("page"), QVariant::fromValue(&page)}})));
        ASSERT_TRUE(window) << qPrintable(component.errorString());
        window->show();
        // Clicks, keys and grabs need a window that is really on screen. An assertion leaves only
        // this function, so callers wrap show() in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        root = window->contentItem();
    }
    void setDark(bool dark)
    {
        // The property reaches Styles through the Binding in kWindow. Events are then run for 300
        // ms so that the window is repainted before anything is grabbed or measured.
        window->setProperty("dark", dark);
        test::spin(std::chrono::milliseconds(300));
    }
    // The shown item of that name (hidden copies, such as the rows of a
    // closed list, are passed over).
    QQuickItem *shown(const QString &name) const { return test::findShownItem(root, name); }
    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        // A null item ends this function only: the failure is recorded and the caller goes on, so
        // a later check may fail as a result of it.
        ASSERT_NE(item, nullptr);
        // The item's centre is mapped to the scene because the mouse event is sent to the window.
        // The position includes any scrolling, so an item scrolled out of view would be clicked
        // outside the window.
        QTest::mouseClick(window.get(), button, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        test::spin(std::chrono::milliseconds(400));
    }
    // The saved picture is also the one returned, so the pixels that are measured are those a
    // person can look at afterwards. The check is an EXPECT because a function that returns a
    // value cannot hold an ASSERT.
    QImage shot(const QString &name)
    {
        const QImage image = window->grabWindow();
        EXPECT_TRUE(image.save(shotPath(name))) << qPrintable(name);
        return image;
    }
};

} // namespace

TEST(Screenshots, ButtonsPageAndEditorOfSeveralKinds)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    ButtonsWindow w;
    ASSERT_NO_FATAL_FAILURE(w.show());
    ButtonsPageModel &page = w.page;
    ActionStore &store = w.store;
    QQuickWindow *const window = w.window.get();
    QQuickItem *root = w.root;

    // Both schemes are saved for the page alone. The return to light afterwards matters, since the
    // editor pictures in this test are taken in whatever scheme is set.
    for (const bool dark : {false, true}) {
        w.setDark(dark);
        w.shot(dark ? QStringLiteral("buttons-page-dark") : QStringLiteral("buttons-page"));
    }
    w.setDark(false);
    // Rows are full width, and the subtitle of a missing file is shown.
    const QQuickItem *row = findItem(root, QStringLiteral("buttonRow_hook1"));
    ASSERT_NE(row, nullptr);
    // The window's 763 less the page's 56 of margin is 707, and a row is 32 narrower than the
    // page, which gives 675. The half pixel of tolerance absorbs rounding in the layout.
    EXPECT_NEAR(row->width(), 763 - 56 - 32, 0.5);
    const QQuickItem *fileRow = findItem(root, QStringLiteral("buttonRow_file1"));
    ASSERT_NE(fileRow, nullptr);
    // findItem takes an item that is not const, hence the cast; the row is only read.
    EXPECT_EQ(findItem(const_cast<QQuickItem *>(fileRow), QStringLiteral("rowSubtitle"))->property("text").toString(),
              QStringLiteral("Não encontrado: relatorio.pdf"));
    // A shortcut reads as the desktop writes it, on screen and to a screen reader.
    QQuickItem *keysRow = findItem(root, QStringLiteral("buttonRow_keys1"));
    ASSERT_NE(keysRow, nullptr);
    // The action was added with the text "⌃⇧K", so the row cannot be simply repeating what is
    // stored.
    EXPECT_EQ(findItem(keysRow, QStringLiteral("rowSubtitle"))->property("text").toString(), QStringLiteral("Ctrl+Shift+K"));
    QAccessibleInterface *edit = QAccessible::queryAccessibleInterface(findItem(keysRow, QStringLiteral("editButton")));
    ASSERT_NE(edit, nullptr);
    // The name includes the button's label, so that a screen reader can tell one row's edit button
    // from the next.
    EXPECT_EQ(edit->text(QAccessible::Name), QStringLiteral("Editar Apagar linha"));
    EXPECT_EQ(edit->text(QAccessible::Description), QStringLiteral("Ctrl+Shift+K"));

    struct Shot {
        const char *id;   // "" for a new button
        const char *name;
    };
    // The list covers a new button, the added buttons apart from the file, and several that come
    // with the store, such as media-play-pause and calculator. Each is opened, saved and closed in
    // turn within the same window.
    for (const Shot &s : {Shot{"", "editor-new"}, Shot{"hook1", "editor-webhook"}, Shot{"text1", "editor-text"},
                          Shot{"emoji1", "editor-emoji-link"}, Shot{"media-play-pause", "editor-media-builtin"},
                          Shot{"monitor-input", "editor-monitor-builtin"}, Shot{"power-sleep", "editor-power-builtin"},
                          Shot{"keep-awake", "editor-keepawake"}, Shot{"keys1", "editor-shortcut"},
                          Shot{"calculator", "editor-app-missing"}}) {
        // Tests the first character: an empty id is just the terminating zero, which selects the
        // new button.
        if (*s.id)
            page.edit(QString::fromUtf8(s.id));
        else
            page.newButton();
        ASSERT_NE(page.editor(), nullptr) << s.name;
        // The sheet needs time to open and settle. Measured sooner, its rectangle could still be
        // on the move.
        test::spin(std::chrono::milliseconds(400));
        QQuickItem *sheet = findItem(root, QStringLiteral("buttonEditor"));
        ASSERT_NE(sheet, nullptr) << s.name;
        const QImage shot = w.window->grabWindow();
        ASSERT_TRUE(shot.save(shotPath(QString::fromUtf8(s.name)))) << s.name;
        // The sheet is 540 wide and sits inside the window.
        const QRectF rect = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()));
        // The rectangle is in scene coordinates, so it can be compared with the window directly:
        // the top may not be above 0 nor the bottom below the window's height of 700.
        EXPECT_NEAR(rect.width(), 540, 0.5) << s.name;
        EXPECT_GE(rect.top(), 0) << s.name;
        EXPECT_LE(rect.bottom(), window->height()) << s.name;
        QTest::keyClick(window, Qt::Key_Escape);
        test::spin(std::chrono::milliseconds(300));
        // An EXPECT lets the remaining pictures be taken when one sheet fails to close.
        EXPECT_EQ(page.editor(), nullptr) << s.name << ": Escape closes the sheet";
    }

    // The icon picker and the emoji picker, open over the sheet.
    const auto click = [&](const char *name) {
        // Finds the item by name and carries on when it is missing, with the failure recorded, so
        // the null check below is needed before the item is used.
        QQuickItem *item = findItem(root, QLatin1String(name));
        EXPECT_NE(item, nullptr) << name;
        if (item)
            QTest::mouseClick(window, Qt::LeftButton, {},
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        test::spin(std::chrono::milliseconds(400));
    };
    page.edit(QStringLiteral("hook1"));
    test::spin(std::chrono::milliseconds(400));
    click("glyphChooseButton");
    QQuickItem *picker = findItem(root, QStringLiteral("iconPicker"));
    ASSERT_NE(picker, nullptr);
    const QRectF pickerRect = picker->mapRectToScene(QRectF(0, 0, picker->width(), picker->height()));
    EXPECT_GE(pickerRect.top(), 0);
    EXPECT_LE(pickerRect.bottom(), window->height());
    ASSERT_TRUE(w.window->grabWindow().save(shotPath(QStringLiteral("editor-icon-picker"))));
    QTest::keyClick(window, Qt::Key_Escape);
    test::spin(std::chrono::milliseconds(300));
    // Each Escape closes one layer. The first takes the picker and must leave the editor, which
    // the next line uses.
    ASSERT_NE(page.editor(), nullptr) << "Escape closes the picker first";
    // Set on the model and not through the form. The pause after it lets the form bring up the
    // emoji button before it is clicked.
    page.editor()->setUsesEmoji(true);
    test::spin(std::chrono::milliseconds(200));
    click("emojiChooseButton");
    ASSERT_NE(findItem(root, QStringLiteral("emojiGrid")), nullptr);
    ASSERT_TRUE(w.window->grabWindow().save(shotPath(QStringLiteral("editor-emoji-picker"))));
    // Arrow keys move through the grid and Return picks.
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Return);
    test::spin(std::chrono::milliseconds(200));
    // The grid starts on its first emoji, index 0, so one step to the right picks index 1. Return
    // also closes the grid, which is why a single Escape is then enough to close the sheet.
    EXPECT_EQ(page.editor()->emoji(), ButtonEditorModel::emojiChoices().at(1));
    EXPECT_TRUE(page.editor()->isValid());

    QTest::keyClick(window, Qt::Key_Escape);
    test::spin(std::chrono::milliseconds(300));
    ASSERT_EQ(page.editor(), nullptr);

    // A row's delete confirmation: cancelling keeps the button, "Apagar" removes it.
    page.askDelete(QStringLiteral("text1"));
    test::spin(std::chrono::milliseconds(300));
    ASSERT_TRUE(w.window->grabWindow().save(shotPath(QStringLiteral("buttons-page-delete"))));
    click("rowDeleteCancel");
    EXPECT_FALSE(page.confirmingDelete());
    EXPECT_TRUE(store.action(QStringLiteral("text1")).has_value());
    page.askDelete(QStringLiteral("text1"));
    test::spin(std::chrono::milliseconds(300));
    click("rowDeleteConfirm");
    EXPECT_FALSE(page.confirmingDelete());
    EXPECT_FALSE(store.action(QStringLiteral("text1")).has_value());
}

// On Wayland the accessibility row is the desktop's consent to remote
// control, which shortcuts need and media keys do not (they reach the
// players over MPRIS there): the shortcut's editor offers "Pedir
// permissão…", the media key's has no such row.
TEST(Screenshots, OnWaylandOnlyTheShortcutsEditorAsksForRemoteControl)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    FakeClock keysClock;
    // The presser is given a fake remote keyboard and has its own clock, because the clock inside
    // ButtonsWindow does not exist yet. Both are declared before the window, which holds a pointer
    // to the presser, and so outlive it.
    KeyPresser presser(nullptr, std::make_shared<FakeRemoteKeyboard>(), keysClock);
    ButtonsWindow w(&presser);
    ASSERT_NO_FATAL_FAILURE(w.show());
    for (const bool dark : {false, true}) {
        w.setDark(dark);
        const QString scheme = dark ? QStringLiteral("-dark") : QString();
        struct Shot {
            const char *id;
            const char *name;
            bool asks;
        };
        for (const Shot &s : {Shot{"keys1", "editor-shortcut-wayland", true},
                              Shot{"media-play-pause", "editor-media-wayland", false}}) {
            w.page.edit(QString::fromUtf8(s.id));
            test::spin(std::chrono::milliseconds(400));
            QQuickItem *sheet = w.shown(QStringLiteral("buttonEditor"));
            ASSERT_NE(sheet, nullptr) << s.name;
            // The search passes over hidden items, so null means the button is not visible. For
            // the media button that is the expected result, and the steps below skip their work.
            QQuickItem *ask = w.shown(QStringLiteral("askAccessButton"));
            EXPECT_EQ(ask != nullptr, s.asks) << s.name;
            // The form scrolled to its end, where the row is.
            for (QQuickItem *item = ask; item && item != sheet; item = item->parentItem()) {
                // Climbs from the button to the nearest scrolling ancestor and stops at the sheet
                // if there is none. The class is matched by name because Qt keeps its header
                // private.
                if (item->inherits("QQuickFlickable")) {
                    // The last screenful starts at the content's height less the visible height:
                    // content of 900 in a view of 600 scrolls to 300. Unscrolled, the button could
                    // lie outside the picture, and its contrast would be measured on other pixels.
                    item->setProperty("contentY", item->property("contentHeight").toReal() - item->height());
                    test::spin(std::chrono::milliseconds(200));
                    break;
                }
            }
            const QImage shot = w.shot(QString::fromUtf8(s.name) + scheme);
            if (ask)
                test::expectReads(shot, ask, 4.5, std::string(s.name) + ": \"Pedir permissão…\"");
            QTest::keyClick(w.window.get(), Qt::Key_Escape);
            test::spin(std::chrono::milliseconds(300));
            // The loop stops here if the sheet is still open, since the next picture would
            // otherwise show two states mixed.
            ASSERT_EQ(w.page.editor(), nullptr) << s.name;
        }
    }
}

// Every list, picker, menu, tool tip, field and dialog of the buttons page
// and its editor, open in both schemes and measured on the drawn pixels:
// text reads at 4.5:1 on what it is drawn on (placeholders and icons at
// 3:1), the chosen row of an open list included; in the dark scheme nothing
// is drawn lighter than one step above the window.
TEST(Screenshots, PopupsAndDialogsReadInBothSchemes)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    ButtonsWindow w;
    ASSERT_NO_FATAL_FAILURE(w.show());
    for (const bool dark : {false, true}) {
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        w.setDark(dark);
        // The page begins at x 28 and y 8, so the point (4, 4) shows bare window. Its colour is
        // taken afresh in each scheme and is what the dark surfaces are compared with.
        const QColor windowColour = w.shot(QStringLiteral("buttons-page-") + scheme).pixelColor(4, 4);
        // least is the lowest contrast ratio accepted. The scheme is added to the message because
        // each check runs once per scheme and would otherwise read the same twice.
        const auto reads = [&](const QImage &shot, const QQuickItem *item, double least, const QString &what) {
            test::expectReads(shot, item, least, (what + QStringLiteral(" in the ") + scheme + QStringLiteral(" scheme")).toStdString());
        };
        // Does nothing in the light scheme, so callers need not ask which one is on.
        const auto darkSurface = [&](const QImage &shot, const QQuickItem *item, const QString &what) {
            if (dark)
                test::expectDarkSurface(shot, item, windowColour, what.toStdString());
        };
        // The open list of picker: its surface, its chosen row (the one
        // under the keys when it opens) and another row.
        const auto checkOpenList = [&](QQuickItem *picker, const QString &name) {
            // Assertions inside this lambda leave the lambda only. The failure is recorded, but
            // the test goes on, possibly with the list still open.
            ASSERT_NE(picker, nullptr) << qPrintable(name);
            w.click(picker);
            const QImage shot = w.shot(name + QLatin1Char('-') + scheme);
            // The list is reached through the picker's own popup property, so the rows measured
            // further on belong to this picker and not to another one on the page.
            auto *popup = picker->property("popup").value<QObject *>();
            ASSERT_TRUE(popup && popup->property("visible").toBool()) << qPrintable(name);
            auto *list = popup->property("contentItem").value<QQuickItem *>();
            darkSurface(shot, popup->property("background").value<QQuickItem *>(), name);
            // A picker with nothing chosen has the index -1, for which there would be no row to
            // measure.
            const int chosen = picker->property("currentIndex").toInt();
            ASSERT_GE(chosen, 0) << qPrintable(name);
            QQuickItem *chosenRow = test::findShownItem(list, QStringLiteral("pickerRow_%1").arg(chosen));
            ASSERT_NE(chosenRow, nullptr) << qPrintable(name);
            reads(shot, test::findShownItem(chosenRow, QStringLiteral("pickerRowText")), 4.5, name + " chosen row");
            // Takes row 1 when row 0 is chosen and row 0 otherwise, so the list must have at least
            // two rows.
            QQuickItem *otherRow = test::findShownItem(list, QStringLiteral("pickerRow_%1").arg(chosen == 0 ? 1 : 0));
            ASSERT_NE(otherRow, nullptr) << qPrintable(name);
            reads(shot, test::findShownItem(otherRow, QStringLiteral("pickerRowText")), 4.5, name + " other row");
            QTest::keyClick(w.window.get(), Qt::Key_Escape);
            test::spin(std::chrono::milliseconds(300));
            // An open list would catch the clicks and keys meant for what comes next, so its
            // closing is checked each time.
            EXPECT_FALSE(popup->property("visible").toBool()) << qPrintable(name);
        };

        // The row's "Mostrar no deck" list and its context menu.
        QQuickItem *row = w.shown(QStringLiteral("buttonRow_hook1"));
        ASSERT_NE(row, nullptr);
        checkOpenList(test::findShownItem(row, QStringLiteral("showPicker")), QStringLiteral("list-show"));
        w.click(row, Qt::RightButton);
        QQuickItem *edit = w.shown(QStringLiteral("menuEdit"));
        ASSERT_NE(edit, nullptr);
        // Puts the pointer on one entry so that a single picture holds both states: the
        // highlighted entry and a plain one.
        QTest::mouseMove(w.window.get(), edit->mapToScene(QPointF(edit->width() / 2, edit->height() / 2)).toPoint());
        test::spin(std::chrono::milliseconds(200));
        QImage shot = w.shot(QStringLiteral("row-menu-") + scheme);
        reads(shot, edit, 4.5, "the menu's row under the pointer");
        reads(shot, w.shown(QStringLiteral("menuDelete")), 4.5, "the menu's other row");
        // The entry without the pointer stands for the menu's surface, since the other is drawn
        // with its highlight.
        darkSurface(shot, w.shown(QStringLiteral("menuDelete")), "the menu");
        QTest::keyClick(w.window.get(), Qt::Key_Escape);
        test::spin(std::chrono::milliseconds(300));
        ASSERT_EQ(w.shown(QStringLiteral("menuEdit")), nullptr);

        // A new button's editor: its fields and buttons, the "Tipo" list,
        // the placeholders of the link field and of the text area.
        w.page.newButton();
        test::spin(std::chrono::milliseconds(400));
        ButtonEditorModel *editor = w.page.editor();
        ASSERT_NE(editor, nullptr);
        checkOpenList(w.shown(QStringLiteral("kindPicker")), QStringLiteral("list-kind"));
        ASSERT_NE(w.page.editor(), nullptr) << "Escape closes the list, not the sheet";
        // The new draft has no link yet, so the field shows its placeholder, which is what is
        // measured. Text typed into it would hide that.
        editor->setKind(QStringLiteral("link"));
        test::spin(std::chrono::milliseconds(200));
        shot = w.shot(QStringLiteral("editor-link-") + scheme);
        reads(shot, w.shown(QStringLiteral("linkField")), 3, "the link field's placeholder");
        darkSurface(shot, w.shown(QStringLiteral("linkField")), "the link field");
        reads(shot, w.shown(QStringLiteral("cancelButton")), 4.5, "\"Cancelar\"");
        darkSurface(shot, w.shown(QStringLiteral("cancelButton")), "\"Cancelar\"");
        editor->setKind(QStringLiteral("text"));
        test::spin(std::chrono::milliseconds(200));
        shot = w.shot(QStringLiteral("editor-text-empty-") + scheme);
        reads(shot, w.shown(QStringLiteral("textAreaInput")), 3, "the text area's placeholder");
        darkSurface(shot, w.shown(QStringLiteral("textAreaInput")), "the text area");

        // The colour's tool tip.
        QQuickItem *dot = w.shown(QStringLiteral("colorDot_green"));
        ASSERT_NE(dot, nullptr);
        // The point is given in the dot's own coordinates and then mapped to the window. Resting
        // the pointer there is what brings up the tool tip.
        QTest::mouseMove(w.window.get(), dot->mapToScene(QPointF(11, 11)).toPoint());
        QQuickItem *tip = nullptr;
        // A tool tip appears after a delay, so the test polls for it instead of pausing for a
        // fixed time. The condition also stores the item found, which stays null if the wait runs
        // out.
        ASSERT_TRUE(test::waitUntil([&] { return (tip = w.shown(QStringLiteral("toolTipText"))) != nullptr; }));
        test::spin(std::chrono::milliseconds(300));
        shot = w.shot(QStringLiteral("tooltip-") + scheme);
        reads(shot, tip, 4.5, "the tool tip");
        darkSurface(shot, tip->parentItem(), "the tool tip");
        // The pointer leaves the dot first, so the tool tip has nothing to keep it open, and the
        // Escape that follows has to close the sheet.
        QTest::mouseMove(w.window.get(), QPoint(4, 4));
        QTest::keyClick(w.window.get(), Qt::Key_Escape);
        test::spin(std::chrono::milliseconds(300));
        ASSERT_EQ(w.page.editor(), nullptr);

        // An existing button's editor: the icon picker, the emoji picker and
        // the delete question.
        w.page.edit(QStringLiteral("hook1"));
        test::spin(std::chrono::milliseconds(400));
        // Uses an existing button because the delete button needs something to delete. The picture
        // is taken and measured in one step, before any picker covers the sheet.
        reads(w.shot(QStringLiteral("editor-webhook-") + scheme), w.shown(QStringLiteral("deleteButton")), 4.5,
              "\"Apagar…\"");
        w.click(w.shown(QStringLiteral("glyphChooseButton")));
        shot = w.shot(QStringLiteral("icon-picker-") + scheme);
        darkSurface(shot, w.shown(QStringLiteral("iconPicker")), "the icon picker");
        // An icon that is not the chosen one.
        reads(shot, w.shown(QStringLiteral("iconCell_123")), 3, "an icon of the picker");
        QTest::keyClick(w.window.get(), Qt::Key_Escape);
        test::spin(std::chrono::milliseconds(300));
        // Changes the open draft only. The sheet is later closed with Escape and not saved, so
        // hook1 keeps its glyph and the dark pass finds the icon button in place again.
        w.page.editor()->setUsesEmoji(true);
        test::spin(std::chrono::milliseconds(200));
        w.click(w.shown(QStringLiteral("emojiChooseButton")));
        shot = w.shot(QStringLiteral("emoji-picker-") + scheme);
        darkSurface(shot, w.shown(QStringLiteral("emojiGrid")), "the emoji picker");
        // Closes the grid but not the sheet, whose delete button is clicked next.
        QTest::keyClick(w.window.get(), Qt::Key_Escape);
        test::spin(std::chrono::milliseconds(300));
        w.click(w.shown(QStringLiteral("deleteButton")));
        shot = w.shot(QStringLiteral("delete-question-") + scheme);
        darkSurface(shot, w.shown(QStringLiteral("dialogSurface")), "the delete question");
        reads(shot, w.shown(QStringLiteral("dialogTitle")), 4.5, "the delete question's title");
        reads(shot, w.shown(QStringLiteral("dialogMessage")), 4.5, "the delete question's text");
        reads(shot, w.shown(QStringLiteral("deleteCancel")), 4.5, "the delete question's \"Cancelar\"");
        reads(shot, w.shown(QStringLiteral("deleteConfirm")), 4.5, "the delete question's \"Apagar\"");
        // Cancelling matters beyond this check: the second pass of the loop opens hook1 again, so
        // the button has to survive the first.
        w.click(w.shown(QStringLiteral("deleteCancel")));
        ASSERT_EQ(w.shown(QStringLiteral("dialogTitle")), nullptr);
        EXPECT_TRUE(w.store.action(QStringLiteral("hook1")).has_value());
        QTest::keyClick(w.window.get(), Qt::Key_Escape);
        test::spin(std::chrono::milliseconds(300));
        // The dark pass starts from the plain page, so no sheet from the light pass may be left
        // over its rows.
        ASSERT_EQ(w.page.editor(), nullptr);
    }
}
