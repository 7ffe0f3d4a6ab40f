// The widgets page in the real main window, offscreen, over a real deck
// server: its controls, driven by keyboard and mouse, change the deck
// settings, and the cards follow.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "actions/launchatlogin.h"
#include "claude/claudetesting.h"
#include "mainwindow.h"
#include "pagemodels.h"
#include "pages/pagesdeck.h"
#include "pages/pagestesting.h"
#include "updatesmodel.h"
#include "windowmodel.h"
#include "platform/fake/fakeuserdefaults.h"
#include "support/testsupport.h"

namespace brimtile {
namespace {

using test::findItem;

// Opens the main window on the widgets section and drives its cards with key and mouse events. The
// tests find items by name, act on them through click() and key(), then compare the stored
// settings with the texts, visibility and opacity on the page. The settings member refers to the
// deck core's own object, so it shows what a control wrote, and a test can also write to it to
// move the page from the other side.
struct WidgetsWindow {
    test::PagesDeck deck;
    test::PagesModels models{deck};
    WindowModel &model = models.window;
    // Built from deck and models, so it comes after them; destruction runs in reverse and takes
    // the window down while they still exist.
    MainWindow window{model, deck.core->pairing(), models.defaults,
                      {QStringLiteral(BRIMTILE_ICON_FOLDER), false, QStringLiteral("pt-BR"), &models.pages}};
    DeckSettings &settings = deck.core->settings();

    explicit WidgetsWindow(bool battery)
    {
        // The set of cards depends on what the monitor can read, so the reading is in place before
        // the section is chosen and the window shown.
        if (battery)
            deck.desktop.readers.batteryReading = BatteryReading{87, false, false, 200};
        model.setSection(WindowSection::widgets);
        // Created before show(), because a frame that arrives during that call would otherwise go
        // uncounted.
        QSignalSpy frames(&window, &MainWindow::shownFrame);
        window.show();
        // wait() only notices a new signal, so the count is checked first; with a frame already
        // there it could run into its five seconds. These checks are EXPECT because an ASSERT
        // returns a value-less return, which a constructor does not allow in GoogleTest.
        EXPECT_TRUE(frames.count() > 0 || frames.wait(5000));
        EXPECT_NE(test::shownPageView(window.window()), nullptr);
        test::spin(std::chrono::milliseconds(100));
    }

    QQuickItem *item(const QString &name) const { return findItem(window.window()->contentItem(), name); }
    // Names such as "cardNote" and "segment1" occur in more than one card, so the search stays
    // inside the card asked for.
    QQuickItem *in(const QString &card, const QString &name) const
    {
        return findItem(item(QStringLiteral("widgetCard_") + card), name);
    }
    // A failed ASSERT leaves only this helper; the test carries on and fails at its next check.
    void click(QQuickItem *target) const
    {
        ASSERT_NE(target, nullptr);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        // Nothing here scrolls the page, so a target below the window's bottom edge would never
        // get the click.
        ASSERT_LT(centre.y(), window.window()->height()) << "on screen";
        QTest::mouseClick(window.window(), Qt::LeftButton, {}, centre.toPoint());
    }
    void key(QQuickItem *target, Qt::Key key) const
    {
        ASSERT_NE(target, nullptr);
        // The window hands a key to the item with focus, so the target takes it first. Focus is
        // given directly, so the tab order plays no part.
        target->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window.window(), key);
    }
    QString text(QQuickItem *target) const { return target ? target->property("text").toString() : QStringLiteral("<none>"); }
};

const QString kNever = QStringLiteral("Fica fora da galeria e das casas onde já estava.");

TEST(WidgetsPage, CardsInColumnsAndTheirControlsWriteTheDeckSettings)
{
    WidgetsWindow w(false);
    ASSERT_NE(w.item(QStringLiteral("widgetGrid")), nullptr);
    // The page keeps its model through the engine's collections.
    w.window.engine()->collectGarbage();
    // Objects the collector gives up are deleted through posted events. Delivering those now makes
    // a lost model show in the checks below and not at some later moment.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::spin(std::chrono::milliseconds(50));
    // Five cards without a battery, two columns of equal width side by side.
    EXPECT_EQ(w.item(QStringLiteral("widgetCard_battery")), nullptr);
    QQuickItem *cpu = w.item(QStringLiteral("widgetCard_cpu"));
    QQuickItem *gpu = w.item(QStringLiteral("widgetCard_gpu"));
    ASSERT_TRUE(cpu && gpu && w.item(QStringLiteral("widgetCard_network")));
    EXPECT_EQ(cpu->width(), gpu->width());
    EXPECT_EQ(cpu->mapToScene({}).y(), gpu->mapToScene({}).y());
    // One card's width plus the gap of 12 between columns.
    EXPECT_NEAR(gpu->mapToScene({}).x() - cpu->mapToScene({}).x(), cpu->width() + 12, 0.5);
    // The two-cell example's chart ends at the tile's inner edge.
    QQuickItem *wide = w.in(QStringLiteral("cpu"), QStringLiteral("twoCellExample"));
    QQuickItem *chart = findItem(wide, QStringLiteral("exampleChart"));
    ASSERT_NE(chart, nullptr);
    EXPECT_NEAR(chart->mapToItem(wide, QPointF(chart->width(), 0)).x(), wide->width(), 0.5);
    // 248 less 15.34 on both sides leaves 217.32.
    EXPECT_NEAR(wide->width(), 248 - 2 * 15.34, 0.5);

    // The CPU switch, by keyboard: off stores never, fades the sizes and
    // shows the note; a click turns it on again.
    QQuickItem *toggle = w.in(QStringLiteral("cpu"), QStringLiteral("showToggle"));
    w.key(toggle, Qt::Key_Space);
    EXPECT_EQ(w.settings.show(QStringLiteral("cpu")), DeckSettings::Show::never);
    EXPECT_EQ(w.text(w.in(QStringLiteral("cpu"), QStringLiteral("cardNote"))), kNever);
    EXPECT_TRUE(w.in(QStringLiteral("cpu"), QStringLiteral("cardNote"))->isVisible());
    // Read with no wait after the key press, so the opacity must already have its final value; a
    // gradual fade would fail.
    EXPECT_EQ(w.in(QStringLiteral("cpu"), QStringLiteral("sizeStage"))->opacity(), 0.45);
    w.click(toggle);
    EXPECT_EQ(w.settings.show(QStringLiteral("cpu")), DeckSettings::Show::always);
    EXPECT_FALSE(w.in(QStringLiteral("cpu"), QStringLiteral("cardNote"))->isVisible());
    EXPECT_EQ(w.in(QStringLiteral("cpu"), QStringLiteral("sizeStage"))->opacity(), 1);

    // The two-cell preview of the disk card chooses two cells.
    w.click(w.in(QStringLiteral("disk"), QStringLiteral("option2")));
    EXPECT_EQ(w.settings.span(QStringLiteral("disk")), 2);
    EXPECT_EQ(w.text(w.in(QStringLiteral("disk"), QStringLiteral("sizeCaption"))),
              QStringLiteral("Ao adicionar ao deck: 2 casas"));

    // "Usado" changes the setting and the disk examples.
    w.click(w.in(QStringLiteral("disk"), QStringLiteral("segment1")));
    EXPECT_TRUE(w.settings.diskShowsUsed());
    QQuickItem *oneCell = w.in(QStringLiteral("disk"), QStringLiteral("oneCellExample"));
    // The same texts as the model's one-cell "diskUsed" sample, here read from the items on the
    // page.
    EXPECT_EQ(w.text(findItem(oneCell, QStringLiteral("exampleSmall"))), QStringLiteral("usados de 995"));
    EXPECT_EQ(w.text(findItem(oneCell, QStringLiteral("bigValue"))), QStringLiteral("262"));

    // The network picker, by keyboard, from "Quando disponível" to "Nunca".
    w.key(w.in(QStringLiteral("network"), QStringLiteral("showPicker")), Qt::Key_Down);
    EXPECT_EQ(w.settings.show(QStringLiteral("network")), DeckSettings::Show::never);
    EXPECT_EQ(w.text(w.in(QStringLiteral("network"), QStringLiteral("cardNote"))), kNever);
    // Its unit, by keyboard: Mbit/s in the examples.
    w.key(w.in(QStringLiteral("network"), QStringLiteral("segment1")), Qt::Key_Space);
    EXPECT_TRUE(w.settings.networkInBits());
    QQuickItem *twoCell = w.in(QStringLiteral("network"), QStringLiteral("twoCellExample"));
    EXPECT_EQ(w.text(findItem(twoCell, QStringLiteral("networkValue0"))), QStringLiteral("19,2 Mbit/s"));

    // The memory legend switch hides the legend of the two-cell example.
    QQuickItem *legend = findItem(w.in(QStringLiteral("memory"), QStringLiteral("twoCellExample")),
                                  QStringLiteral("exampleLegend"));
    ASSERT_NE(legend, nullptr);
    // Checked while the switch is still on, so that the hidden legend below is the switch's doing.
    // The same item is read again afterwards: it is hidden, not removed.
    EXPECT_TRUE(legend->isVisible());
    w.key(w.in(QStringLiteral("memory"), QStringLiteral("legendToggle")), Qt::Key_Space);
    EXPECT_FALSE(w.settings.memoryLegend());
    EXPECT_FALSE(legend->isVisible());
}

TEST(WidgetsPage, BatteryStepperStaysWithinItsRange)
{
    WidgetsWindow w(true);
    QQuickItem *stepper = w.in(QStringLiteral("battery"), QStringLiteral("batteryStepper"));
    ASSERT_NE(stepper, nullptr);
    QQuickItem *plus = findItem(stepper, QStringLiteral("plus"));
    QQuickItem *minus = findItem(stepper, QStringLiteral("minus"));
    w.key(plus, Qt::Key_Space);
    // One step is 5: the default of 20 becomes 25.
    EXPECT_EQ(w.settings.batteryWarning(), 25);
    // Written past the control, so the stepper has to take up the new value. Had it kept 25, the
    // next press would store 30; starting from 50, the top of the range, it stores 50 again.
    w.settings.setBatteryWarning(50);
    w.key(plus, Qt::Key_Space);
    EXPECT_EQ(w.settings.batteryWarning(), 50);
    // The lower end in the same way: from a stale 50 a press on minus would give 45, while from 5
    // it stays at 5.
    w.settings.setBatteryWarning(5);
    w.key(minus, Qt::Key_Space);
    EXPECT_EQ(w.settings.batteryWarning(), 5);
    EXPECT_EQ(w.text(findItem(stepper, QStringLiteral("stepperValue"))), QStringLiteral("5%"));
}

} // namespace
} // namespace brimtile
