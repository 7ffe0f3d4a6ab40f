/*
 * Checks the page models as thin layers over their stores: a change made through the model is read
 * back from the store, or the other way round, and a lambda on the change signal counts
 * notifications. The count is compared once at the end of each test, so an extra or missing signal
 * anywhere in the sequence fails there.
 */
#include <gtest/gtest.h>

#include "deck/decksettings.h"
#include "feeds/feedstore.h"
#include "pages/feedspagemodel.h"
#include "pages/widgetspagemodel.h"
#include "platform/fake/fakeclock.h"

namespace brimtile {
namespace {

using Show = DeckSettings::Show;

TEST(WidgetsPageModel, ShowByRawNameAndAnUnknownNameChangesNothing)
{
    DeckSettings settings(std::nullopt);
    WidgetsPageModel model(settings);
    int notified = 0;
    QObject::connect(&model, &WidgetsPageModel::valuesChanged, [&] { ++notified; });

    EXPECT_EQ(model.showName(QStringLiteral("disk")), DeckSettings::rawValue(settings.show(QStringLiteral("disk"))));
    model.setShowName(QStringLiteral("never"), QStringLiteral("disk"));
    EXPECT_EQ(settings.show(QStringLiteral("disk")), Show::never);
    EXPECT_EQ(model.showName(QStringLiteral("disk")), QStringLiteral("never"));
    EXPECT_FALSE(model.isShown(QStringLiteral("disk")));
    model.setShowName(QStringLiteral("sometimes"), QStringLiteral("disk"));
    EXPECT_EQ(settings.show(QStringLiteral("disk")), Show::never);
    model.setVisible(true, QStringLiteral("disk"));
    EXPECT_EQ(model.showName(QStringLiteral("disk")), QStringLiteral("always"));
    model.setSpan(3, QStringLiteral("cpu"));
    EXPECT_EQ(settings.span(QStringLiteral("cpu")), 3);
    EXPECT_EQ(model.span(QStringLiteral("cpu")), 3);
    // Three changes took effect: "never", setVisible and setSpan. The rejected "sometimes" must
    // not signal.
    EXPECT_EQ(notified, 3);
}

TEST(FeedsPageModel, NoPortIsAFlagBesideThePort)
{
    // Locals are destroyed in reverse, so the model goes before its store and the store before its
    // clock.
    FakeClock clock;
    FeedStore store(std::nullopt, clock);
    FeedsPageModel model(store);
    int notified = 0;
    QObject::connect(&model, &FeedsPageModel::commandPortChanged, [&] { ++notified; });

    EXPECT_FALSE(model.hasCommandPort());
    EXPECT_EQ(model.commandPort(), 0);
    store.setCommandPort(quint16(7272));
    EXPECT_TRUE(model.hasCommandPort());
    EXPECT_EQ(model.commandPort(), 7272);
    // This must be the model's own method: QObject's disconnect would cut off the counting lambda
    // and leave notified at 1.
    model.disconnect();
    EXPECT_FALSE(model.hasCommandPort());
    EXPECT_FALSE(model.hasTokenHash());
    EXPECT_EQ(notified, 2);
}

} // namespace
} // namespace brimtile
