// The Claude Code page in the real main window over a real deck, in a temporary
// home: connected from its sheet, fed by the installed scripts under the real
// sh, jq and curl, an account renamed, the token changed and Claude Code
// disconnected, all through the page's own controls.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "base/tokens.h"
#include "claude/claudetesting.h"
#include "claudecodepage.h"
#include "claudeconnectpagemodel.h"
#include "mainwindow.h"
#include "pagemodels.h"
#include "pages/pagesdeck.h"
#include "pages/pagestesting.h"
#include "updatesmodel.h"
#include "windowmodel.h"
#include "platform/fake/fakeupdater.h"
#include "platform/fake/fakeuserdefaults.h"
#include "support/testsupport.h"

using namespace brimtile;
using test::findItem;
using test::PagesDeck;
using namespace std::chrono_literals;

namespace {

// The main window over a deck, in a home of its own, on the Claude Code
// page; tall enough to hold the whole page.
struct ClaudeWindow {
    PagesDeck deck;
    test::TempHome home;
    FakeUserDefaults defaults;
    WindowModel model{defaults, ClaudeCodeWatch::defaultMakeSetup(home.path())};
    ClaudeCodeWatch &watch = model.claude();
    FakeUpdater updater;
    UpdatesModel updates{updater, QString()};
    PageModels pages{{deck.pageDeck(), model, deck.clock, deck.clipboard, deck.launcher, updates,
                      QStringLiteral("pt-BR"), QStringLiteral("1.0"), {}}};
    MainWindow main{model, deck.core->pairing(), defaults,
                    {QStringLiteral(BRIMTILE_ICON_FOLDER), false, QStringLiteral("pt-BR"), &pages}};
    QQuickWindow *window = nullptr;
    ClaudeCodePage *pageModel = nullptr;

    void open()
    {
        model.setSection(WindowSection::claude);
        main.show();
        window = main.window();
        ASSERT_NE(window, nullptr);
        window->resize(980, 1300);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        test::spin(std::chrono::milliseconds(600)); // past the page's entrance
        QQuickItem *view = item(QStringLiteral("claudePageView"));
        ASSERT_NE(view, nullptr);
        pageModel = qvariant_cast<ClaudeCodePage *>(view->property("page"));
        ASSERT_NE(pageModel, nullptr);
    }

    ClaudeCodePage &page() const { return *pageModel; }

    QQuickItem *item(const QString &name) const { return findItem(window->contentItem(), name); }

    // Waits for a shown item of that name.
    QQuickItem *shown(const QString &name) const
    {
        QQuickItem *found = nullptr;
        test::waitUntil([&] {
            found = item(name);
            return found && found->isVisible() && found->opacity() > 0.99;
        });
        return found;
    }

    void click(const QString &name) const
    {
        QQuickItem *target = shown(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        ASSERT_TRUE(target->isEnabled()) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }

    QString text(const QString &name) const
    {
        QQuickItem *target = shown(name);
        return target ? target->property("text").toString() : QString();
    }

    QString statusLineCommand(const QString &folder) const
    {
        return QString::fromStdString(home.json(folder + "/settings.json").value()["statusLine"]["command"].get<std::string>());
    }

    const FeedSource *source(const QString &id) const
    {
        for (const FeedSource &s : deck.core->feeds().sources()) {
            if (s.id == id)
                return &s;
        }
        return nullptr;
    }
};

TEST(ClaudeCodeWindow, ConnectPostRenameChangeTokenAndDisconnectFromThePage)
{
    ASSERT_TRUE(ClaudeCodeSetup::findJQ());
    ClaudeWindow w;
    FeedStore &feeds = w.deck.core->feeds();
    // The user's own status line, in the layout jq writes.
    w.home.write("bin/line.sh", "#!/bin/sh\ninput=$(cat)\nprintf 'MINE %s' \"$(printf '%s' \"$input\" | jq -r .model.display_name)\"\n");
    const QByteArray own = "{\n  \"statusLine\": {\n    \"type\": \"command\",\n    \"command\": \"sh ~/bin/line.sh\",\n"
                           "    \"padding\": 0\n  },\n  \"theme\": \"dark\"\n}\n";
    w.home.write(".claude-work/settings.json", own);
    w.watch.refresh();
    ASSERT_NO_FATAL_FAILURE(w.open());

    // Welcome: "Conectar…" opens the sheet over the window.
    ASSERT_NE(w.shown("welcomeLayout"), nullptr);
    EXPECT_EQ(w.text("connectButton").toStdString(), "Conectar…");
    w.click("connectButton");
    EXPECT_EQ(w.text("sheetTitle").toStdString(), "Conectar o Claude Code");
    ASSERT_NE(w.page().sheet(), nullptr);
    ASSERT_TRUE(w.item("place0")->property("checked").toBool());
    w.click("sheetConnect");
    ASSERT_TRUE(w.page().sheet()->isDone()) << w.page().sheet()->problem().toStdString();
    EXPECT_EQ(w.text("sheetLead").toStdString(),
              "Pronto. Os números chegam na próxima resposta do Claude Code; as sessões, numa sessão nova.");
    w.click("sheetOK");
    ASSERT_TRUE(test::waitUntil([&] { return w.page().sheet() == nullptr; }));
    EXPECT_TRUE(test::waitUntil([&] { return w.item("sheetView") == nullptr; })) << "the sheet is gone";
    EXPECT_EQ(w.home.read(".claude-work/settings.json.antes-do-brimtile"), own);
    EXPECT_EQ(w.text("connectButton").toStdString(), "Conectar de novo…") << "waiting for the first post";

    // Claude Code runs the status line: the user sees their own line, and
    // the post turns the page to its connected layout.
    const QStringList env = w.home.env() << "CLAUDE_CONFIG_DIR=" + w.home.file(".claude-work");
    const auto line = test::runShell(w.statusLineCommand(".claude-work"), test::fixture("statusline-later.json"), env);
    EXPECT_EQ(line.out, "MINE Opus");
    ASSERT_TRUE(test::waitUntil([&] { return w.item("connectedLayout") != nullptr; }, 10s));
    EXPECT_TRUE(w.text("connectedHeader").startsWith(QStringLiteral("Conectado · 1 conta · último envio ")));
    const QString firstHash = feeds.tokenHash().value_or(QString());
    EXPECT_FALSE(firstHash.isEmpty()) << "the first post promoted the token";

    // The limits pane: a line chip takes its line out of the widget.
    const QList<FeedItem> items = feeds.items(QStringLiteral("claude-code"));
    ASSERT_GE(items.size(), 2);
    QStringList kept;
    for (const FeedItem &item : items)
        kept.append(item.id);
    kept.removeAll(items[1].id);
    w.click("lineChip_" + items[1].id);
    EXPECT_EQ(w.deck.core->settings().groupOptions(QStringLiteral("claude-code")).lines, kept);

    // The accounts pane: the account renamed in place. A change of the
    // stored name while the user types does not replace the typed text.
    w.click("tab2");
    QQuickItem *name = w.shown("accountName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("work"));
    name->forceActiveFocus();
    QTest::keyClick(w.window, Qt::Key_A, Qt::ControlModifier);
    for (const char key : std::string("Trab"))
        QTest::keyClick(w.window, key);
    feeds.rename(QStringLiteral("work"), QStringLiteral("Outro"));
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Trab"));
    for (const char key : std::string("alho"))
        QTest::keyClick(w.window, key);
    QTest::keyClick(w.window, Qt::Key_Return);
    ASSERT_NE(w.source("work"), nullptr);
    EXPECT_EQ(w.source("work")->customName, QStringLiteral("Trabalho"));

    // A new token: the next post of the scripts promotes it.
    EXPECT_EQ(w.text("changeToken").toStdString(), "Trocar");
    w.click("changeToken");
    EXPECT_EQ(w.text("changeToken").toStdString(), "Trocado");
    const auto newToken = ClaudeCodeSetup(w.home.path()).token();
    ASSERT_TRUE(newToken);
    EXPECT_EQ(feeds.pendingHash(), sha256Hex(*newToken));
    EXPECT_EQ(feeds.tokenHash(), firstHash) << "the old token stays until the new one arrives";
    test::runShell(w.statusLineCommand(".claude-work"), test::fixture("statusline-full.json"), env);
    ASSERT_TRUE(test::waitUntil([&] { return feeds.tokenHash() == sha256Hex(*newToken); }, 10s));
    EXPECT_FALSE(feeds.pendingHash());

    // Disconnect, confirmed: the user's settings come back byte for byte.
    w.click("disconnect");
    EXPECT_TRUE(w.shown("confirmDisconnect") != nullptr);
    w.click("confirmDisconnect");
    ASSERT_TRUE(test::waitUntil([&] { return w.item("welcomeLayout") != nullptr; }));
    EXPECT_EQ(w.home.read(".claude-work/settings.json"), own);
    EXPECT_FALSE(w.home.exists(".config/brimtile"));
    EXPECT_TRUE(feeds.sources().isEmpty());
    EXPECT_FALSE(feeds.tokenHash());
    EXPECT_EQ(w.text("connectButton").toStdString(), "Conectar…");
    const auto after = test::runShell(w.statusLineCommand(".claude-work"), test::fixture("statusline-later.json"), env);
    EXPECT_EQ(after.out, "MINE Opus");
}

TEST(ClaudeCodeWindow, CancelledDisconnectAndEscapeChangeNothing)
{
    ClaudeWindow w;
    w.home.mkdir(".claude");
    w.watch.refresh();
    FeedStore &feeds = w.deck.core->feeds();
    feeds.setPendingHash(sha256Hex(QStringLiteral("t")));
    ASSERT_EQ(feeds.apply(R"({"source":"principal","group":{"id":"claude-code","title":"Claude Code"},"items":[]})"),
              FeedStore::PostResult::Accepted);
    ASSERT_NO_FATAL_FAILURE(w.open());

    w.click("tab2");
    w.click("disconnect");
    ASSERT_NE(w.shown("confirmDisconnect"), nullptr);
    w.click("cancelDisconnect");
    EXPECT_TRUE(test::waitUntil([&] {
        const QQuickItem *confirm = w.item("confirmDisconnect");
        return !confirm || !confirm->isVisible();
    })) << "the dialog closed";
    EXPECT_EQ(feeds.sources().size(), 1);
    EXPECT_TRUE(feeds.pendingHash());

    // The sheet closes with Escape and refreshes the watch.
    w.click("tab0");
    w.click("connectPart");
    ASSERT_NE(w.shown("sheetTitle"), nullptr);
    QTest::keyClick(w.window, Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return w.page().sheet() == nullptr; }));
    EXPECT_EQ(feeds.sources().size(), 1);
}

} // namespace
