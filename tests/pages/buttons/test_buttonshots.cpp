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
#include "base/iconcatalog.h"
#include "deck/decksettings.h"
#include "buttonspagemodel.h"
#include "iconimageprovider.h"
#include "pages/pagestesting.h"
#include "platform/fake/fakeclock.h"
#include "support/testsupport.h"

using namespace brimtile;
using brimtile::test::findItem;

namespace {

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

QString shotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(BRIMTILE_SHOTS_DIR));
    return QStringLiteral(BRIMTILE_SHOTS_DIR "/") + name + QStringLiteral(".png");
}

Action make(const char *id, const char *label, const char *glyph, const char *color, Action::Kind kind)
{
    return Action{QString::fromUtf8(id), QString::fromUtf8(label), Action::Icon::withGlyph(QString::fromUtf8(glyph)),
                  QString::fromUtf8(color), std::move(kind)};
}

} // namespace

TEST(Screenshots, ButtonsPageAndEditorOfSeveralKinds)
{
    if (!qEnvironmentVariableIsEmpty("BRIMTILE_NO_X11"))
        GTEST_SKIP() << qPrintable(qEnvironmentVariable("BRIMTILE_NO_X11"));
    FakeClock clock;
    ActionStore store(std::nullopt, clock, ActionStore::defaults(), QStringLiteral("pt-BR"));
    DeckSettings settings(std::nullopt, clock);
    using K = Action::Kind;
    store.add(make("hook1", "Luz da sala", "webhook", "yellow",
                   K::webhook(QStringLiteral("https://casa.local:8123/api/webhook/luz"), QStringLiteral("POST"),
                              QStringLiteral("{\"on\": true}"))));
    store.add(make("text1", "Assinatura", "content_paste", "green", K::copyText(QStringLiteral("Abraços,\nAna"))));
    store.add(Action{QStringLiteral("emoji1"), QStringLiteral("Jogo"), Action::Icon::withEmoji(QStringLiteral("🎮")),
                     QStringLiteral("purple"), K::openURL(QStringLiteral("https://store.steampowered.com"))});
    store.add(make("file1", "Relatório", "description", "gray",
                   K::openFile(QByteArray("/nao/existe/relatorio.pdf"), QStringLiteral("relatorio.pdf"))));
    store.add(make("keys1", "Apagar linha", "keyboard", "blue", K::shortcut(40, 0x60000, QStringLiteral("⌃⇧K"))));
    const IconCatalog icons(QStringLiteral(BRIMTILE_ICON_FOLDER));
    ButtonsPageModel page(store, settings, clock, ButtonsPageModel::Controls{nullptr, nullptr, &icons, {}, QStringLiteral("pt-BR")});

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QStringLiteral("icon"), new IconImageProvider(QStringLiteral(BRIMTILE_ICON_FOLDER)));
    QQmlComponent component(&engine);
    component.setData(kWindow, QUrl::fromLocalFile(QStringLiteral("/buttons-window/ButtonsWindow.qml")));
    ASSERT_TRUE(component.isReady()) << qPrintable(component.errorString());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(
        component.createWithInitialProperties({{QStringLiteral("page"), QVariant::fromValue(&page)}})));
    ASSERT_TRUE(window) << qPrintable(component.errorString());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QQuickItem *root = window->contentItem();

    for (const bool dark : {false, true}) {
        window->setProperty("dark", dark);
        test::spin(std::chrono::milliseconds(300));
        const QImage shot = window->grabWindow();
        ASSERT_TRUE(shot.save(shotPath(dark ? QStringLiteral("buttons-page-dark") : QStringLiteral("buttons-page"))));
    }
    window->setProperty("dark", false);
    // Rows are full width, and the subtitle of a missing file is shown.
    const QQuickItem *row = findItem(root, QStringLiteral("buttonRow_hook1"));
    ASSERT_NE(row, nullptr);
    EXPECT_NEAR(row->width(), 763 - 56 - 32, 0.5);
    const QQuickItem *fileRow = findItem(root, QStringLiteral("buttonRow_file1"));
    ASSERT_NE(fileRow, nullptr);
    EXPECT_EQ(findItem(const_cast<QQuickItem *>(fileRow), QStringLiteral("rowSubtitle"))->property("text").toString(),
              QStringLiteral("Não encontrado: relatorio.pdf"));
    // A shortcut reads as the desktop writes it, on screen and to a screen reader.
    QQuickItem *keysRow = findItem(root, QStringLiteral("buttonRow_keys1"));
    ASSERT_NE(keysRow, nullptr);
    EXPECT_EQ(findItem(keysRow, QStringLiteral("rowSubtitle"))->property("text").toString(), QStringLiteral("Ctrl+Shift+K"));
    QAccessibleInterface *edit = QAccessible::queryAccessibleInterface(findItem(keysRow, QStringLiteral("editButton")));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(QAccessible::Name), QStringLiteral("Editar Apagar linha"));
    EXPECT_EQ(edit->text(QAccessible::Description), QStringLiteral("Ctrl+Shift+K"));

    struct Shot {
        const char *id;   // "" for a new button
        const char *name;
    };
    for (const Shot &s : {Shot{"", "editor-new"}, Shot{"hook1", "editor-webhook"}, Shot{"text1", "editor-text"},
                          Shot{"emoji1", "editor-emoji-link"}, Shot{"media-play-pause", "editor-media-builtin"},
                          Shot{"monitor-input", "editor-monitor-builtin"}, Shot{"power-sleep", "editor-power-builtin"},
                          Shot{"keep-awake", "editor-keepawake"}, Shot{"keys1", "editor-shortcut"},
                          Shot{"calculator", "editor-app-missing"}}) {
        if (*s.id)
            page.edit(QString::fromUtf8(s.id));
        else
            page.newButton();
        ASSERT_NE(page.editor(), nullptr) << s.name;
        test::spin(std::chrono::milliseconds(400));
        QQuickItem *sheet = findItem(root, QStringLiteral("buttonEditor"));
        ASSERT_NE(sheet, nullptr) << s.name;
        const QImage shot = window->grabWindow();
        ASSERT_TRUE(shot.save(shotPath(QString::fromUtf8(s.name)))) << s.name;
        // The sheet is 540 wide and sits inside the window.
        const QRectF rect = sheet->mapRectToScene(QRectF(0, 0, sheet->width(), sheet->height()));
        EXPECT_NEAR(rect.width(), 540, 0.5) << s.name;
        EXPECT_GE(rect.top(), 0) << s.name;
        EXPECT_LE(rect.bottom(), window->height()) << s.name;
        QTest::keyClick(window.get(), Qt::Key_Escape);
        test::spin(std::chrono::milliseconds(300));
        EXPECT_EQ(page.editor(), nullptr) << s.name << ": Escape closes the sheet";
    }

    // The icon picker and the emoji picker, open over the sheet.
    const auto click = [&](const char *name) {
        QQuickItem *item = findItem(root, QLatin1String(name));
        EXPECT_NE(item, nullptr) << name;
        if (item)
            QTest::mouseClick(window.get(), Qt::LeftButton, {},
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
    ASSERT_TRUE(window->grabWindow().save(shotPath(QStringLiteral("editor-icon-picker"))));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    test::spin(std::chrono::milliseconds(300));
    ASSERT_NE(page.editor(), nullptr) << "Escape closes the picker first";
    page.editor()->setUsesEmoji(true);
    test::spin(std::chrono::milliseconds(200));
    click("emojiChooseButton");
    ASSERT_NE(findItem(root, QStringLiteral("emojiGrid")), nullptr);
    ASSERT_TRUE(window->grabWindow().save(shotPath(QStringLiteral("editor-emoji-picker"))));
    // Arrow keys move through the grid and Return picks.
    QTest::keyClick(window.get(), Qt::Key_Right);
    QTest::keyClick(window.get(), Qt::Key_Return);
    test::spin(std::chrono::milliseconds(200));
    EXPECT_EQ(page.editor()->emoji(), ButtonEditorModel::emojiChoices().at(1));
    EXPECT_TRUE(page.editor()->isValid());

    QTest::keyClick(window.get(), Qt::Key_Escape);
    test::spin(std::chrono::milliseconds(300));
    ASSERT_EQ(page.editor(), nullptr);

    // A row's delete confirmation: cancelling keeps the button, "Apagar" removes it.
    page.askDelete(QStringLiteral("text1"));
    test::spin(std::chrono::milliseconds(300));
    ASSERT_TRUE(window->grabWindow().save(shotPath(QStringLiteral("buttons-page-delete"))));
    click("rowDeleteCancel");
    EXPECT_FALSE(page.confirmingDelete());
    EXPECT_TRUE(store.action(QStringLiteral("text1")).has_value());
    page.askDelete(QStringLiteral("text1"));
    test::spin(std::chrono::milliseconds(300));
    click("rowDeleteConfirm");
    EXPECT_FALSE(page.confirmingDelete());
    EXPECT_FALSE(store.action(QStringLiteral("text1")).has_value());
}
