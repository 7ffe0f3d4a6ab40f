// The app's windows over a real deck server on a loopback port, offscreen:
// a device asking to pair over HTTP opens the approval window, whose buttons
// and Escape decide the request; the tray menu is built anew at each opening.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include "pages/approvalwindow.h"
#include "pages/pagesdeck.h"
#include "pages/pagestesting.h"
#include "platform/fake/fakeuserdefaults.h"
#include "shell/appwindows.h"
#include "support/testsupport.h"

using namespace brimtile;
using brimtile::test::findItem;
using brimtile::test::PagesDeck;

namespace {

struct Desktop {
    PagesDeck deck;
    FakeUserDefaults defaults;
    AppWindows windows{*deck.core, defaults, deck.clock, deck.clipboard};

    QQuickItem *item(const QString &name)
    {
        QQuickView *view = windows.approvalWindow().window();
        return view ? findItem(view->rootObject(), name) : nullptr;
    }
};

QString pairStatus(PagesDeck &deck, const std::string &requestId, std::string *token = nullptr)
{
    const auto answer = deck.request("GET", "/api/v1/pair/" + QByteArray::fromStdString(requestId));
    if (token)
        *token = answer.json.value("token", "");
    return QString::fromStdString(answer.json.value("status", ""));
}

void click(QQuickView *view, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(view, Qt::LeftButton, {}, centre.toPoint());
}

} // namespace

TEST(AppWindows, ApprovalWindowDecidesRequestsMadeOverHttp)
{
    Desktop d;
    ApprovalWindow &approval = d.windows.approvalWindow();
    QSignalSpy presented(&approval, &ApprovalWindow::presented);
    test::spin(std::chrono::milliseconds(50));
    EXPECT_FALSE(approval.isMade()) << "no window before any request";

    enum class How { AllowButton, RefuseButton, Escape };
    const struct {
        How how;
        const char *device;
        const char *status;
    } cases[] = {
        {How::AllowButton, "iPad da sala", "approved"},
        {How::RefuseButton, "Telefone", "denied"},
        {How::Escape, "Tablet <b>", "denied"},
    };
    int shown = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        const auto asked = d.deck.pair(QStringLiteral("id-") + QString::number(shown), QString::fromUtf8(c.device));
        ASSERT_EQ(asked.status, 202);
        const std::string requestId = asked.json["requestId"].get<std::string>();
        ASSERT_TRUE(test::waitUntil([&] { return presented.count() > shown; }));
        ++shown;
        QQuickView *view = approval.window();
        ASSERT_TRUE(view);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->title().toStdString(), "Pedido de conexão");
        EXPECT_EQ(view->width(), ApprovalWindow::kWidth);
        EXPECT_TRUE(view->flags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(view->minimumSize(), view->maximumSize()) << "not resizable";

        QQuickItem *question = d.item(QStringLiteral("approvalQuestion"));
        QQuickItem *detail = d.item(QStringLiteral("approvalDetail"));
        QQuickItem *allow = d.item(QStringLiteral("allowButton"));
        QQuickItem *refuse = d.item(QStringLiteral("refuseButton"));
        ASSERT_TRUE(question && detail && allow && refuse);
        EXPECT_EQ(question->property("text").toString(),
                  QStringLiteral("Permitir que “%1” use o Brimtile?").arg(QString::fromUtf8(c.device)));
        EXPECT_EQ(question->property("textFormat").toInt(), Qt::PlainText);
        EXPECT_EQ(detail->property("text").toString().toStdString(),
                  "Ele vai poder ver e usar as ações deste Mac. O pedido veio deste Mac.");
        EXPECT_EQ(allow->property("text").toString().toStdString(), "Permitir");
        EXPECT_EQ(refuse->property("text").toString().toStdString(), "Recusar");
        EXPECT_LT(refuse->mapToScene({}).x(), allow->mapToScene({}).x());

        // Neither button is the default one: Return decides nothing.
        ASSERT_TRUE(test::waitUntil([&] { return view->isActive(); }));
        QTest::keyClick(view, Qt::Key_Return);
        test::spin(std::chrono::milliseconds(50));
        EXPECT_EQ(pairStatus(d.deck, requestId).toStdString(), "pending");

        switch (c.how) {
        case How::AllowButton:
            click(view, allow);
            break;
        case How::RefuseButton:
            click(view, refuse);
            break;
        case How::Escape:
            QTest::keyClick(view, Qt::Key_Escape);
            break;
        }
        std::string token;
        EXPECT_EQ(pairStatus(d.deck, requestId, &token).toStdString(), c.status);
        if (c.how == How::AllowButton) {
            ASSERT_EQ(token.size(), 43u);
            EXPECT_EQ(d.deck.request("GET", "/api/v1/actions?token=" + QByteArray::fromStdString(token)).status, 200);
        }
        EXPECT_TRUE(test::waitUntil([&] { return !view->isVisible(); })) << "closed once nothing waits";
    }
    EXPECT_EQ(d.deck.core->pairing().devices().size(), 1);
}

TEST(AppWindows, TrayMenuIsRebuiltFromTheTrayModelAtEachOpening)
{
    Desktop d;
    QMenu &menu = d.windows.trayMenu();
    const auto titles = [&] {
        QStringList lines;
        for (const QAction *action : menu.actions())
            lines << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return lines;
    };
    const auto find = [&](const QString &title) -> QAction * {
        for (QAction *action : menu.actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    };
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Deck em mesa.local:%1").arg(d.deck.port()),
                                     QStringLiteral("Copiar o link do deck"), QStringLiteral("Manter acordado"),
                                     QStringLiteral("---"), QStringLiteral("Buscar atualizações…"),
                                     QStringLiteral("Sair do Brimtile")}));
    EXPECT_FALSE(find(QStringLiteral("Buscar atualizações…"))->isEnabled());
    EXPECT_EQ(find(QStringLiteral("Sair do Brimtile"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(d.windows.trayIcon().toolTip().toStdString(), "Brimtile");

    find(QStringLiteral("Copiar o link do deck"))->trigger();
    EXPECT_EQ(d.deck.clipboard.text, QStringLiteral("http://mesa.local:%1/").arg(d.deck.port()));

    QAction *keepAwake = find(QStringLiteral("Manter acordado"));
    ASSERT_TRUE(keepAwake->isCheckable());
    EXPECT_FALSE(keepAwake->isChecked());
    keepAwake->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return d.deck.core->keepAwake().isActive(); }));
    EXPECT_EQ(d.windows.trayIcon().toolTip().toStdString(), "Brimtile, mantendo o Mac acordado");

    // The next opening shows the new state.
    Q_EMIT menu.aboutToShow();
    EXPECT_TRUE(find(QStringLiteral("Manter acordado"))->isChecked());
}
