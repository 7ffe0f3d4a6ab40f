/*
 * Checks how the updates model behaves over an updater that leaves new versions to the package
 * manager and over one that can update the app itself. Each test builds the model on an updater,
 * drives it through its start, check and switch calls, then compares the model's answers with what
 * the fake updater recorded. The order of calls matters: a check asked for before the start does
 * nothing, and flags the updater changes reach the model on a later pass of the event loop.
 */
#include <gtest/gtest.h>

#include "updatesmodel.h"
#include "platform/fake/fakeupdater.h"
#include "platform/linux/packagemanagerupdater.h"
#include "support/testsupport.h"

using namespace brimtile;

TEST(UpdatesModel, WithAPackageManagerNothingStartsAndTheRowPromisesNoChecks)
{
    PackageManagerUpdater updater;
    UpdatesModel updates(updater, QStringLiteral("brimtile.example"));
    updates.start();
    EXPECT_FALSE(updates.updatesItself()) << "the views leave out the check button, the switch and the menu item";
    EXPECT_FALSE(updates.isRunning()) << "the switch stays disabled";
    EXPECT_FALSE(updates.canCheck()) << "the check button and menu item stay disabled";
    EXPECT_FALSE(updates.checksAutomatically());
    EXPECT_EQ(updates.title().toStdString(), "Atualizações");
    EXPECT_EQ(updates.subtitle().toStdString(),
              "O Brimtile não se atualiza sozinho: uma versão nova se instala pelo gerenciador de pacotes do sistema.");

    // An updater that could update itself is never started either way.
    FakeUpdater packaged;
    packaged.updatesItself = false;
    UpdatesModel packagedUpdates(packaged, QStringLiteral("brimtile.example"));
    packagedUpdates.start();
    packagedUpdates.checkNow();
    // The value passed is false because the fake's flag starts out true: a call that got through
    // would flip it.
    packagedUpdates.setChecksAutomatically(false);
    EXPECT_EQ(packaged.starts, 0);
    EXPECT_EQ(packaged.checks, 0);
    EXPECT_TRUE(packaged.askedAutomatic) << "the switch's setter does nothing";
}

TEST(UpdatesModel, SelfUpdatingAppMirrorsTheUpdatersFlagsOnceStarted)
{
    FakeUpdater updater;
    UpdatesModel updates(updater, QStringLiteral("brimtile.example"));
    EXPECT_TRUE(updates.updatesItself());
    EXPECT_EQ(updates.title().toStdString(), "Buscar atualizações sozinho");
    EXPECT_EQ(updates.switchTitle().toStdString(), "Buscar atualizações sozinho");
    EXPECT_EQ(updates.subtitle().toStdString(), "Uma vez por dia, o Brimtile confere em brimtile.example se há uma versão nova.");
    EXPECT_EQ(updates.checkTitle().toStdString(), "Buscar atualizações…");
    updates.checkNow();
    EXPECT_EQ(updater.checks, 0) << "inert before start";
    EXPECT_FALSE(updates.canCheck());

    updates.start();
    // The second start is deliberate: the updater must still have been started once.
    updates.start();
    EXPECT_EQ(updater.starts, 1);
    EXPECT_TRUE(updates.isRunning());
    EXPECT_TRUE(updates.canCheck());
    EXPECT_TRUE(updates.checksAutomatically());
    updates.checkNow();
    EXPECT_EQ(updater.checks, 1);

    // The switch settles on what the updater stored, once it reports it.
    updates.setChecksAutomatically(false);
    EXPECT_FALSE(updater.askedAutomatic);
    // The setter passes the wish on but leaves the model's own value alone, so the switch keeps
    // showing true until the updater reports its flags.
    EXPECT_TRUE(updates.checksAutomatically());
    updater.changeFlags(false);
    EXPECT_TRUE(updates.checksAutomatically()) << "read on the next pass of the main loop";
    // The new flags need the event loop to run, and the other flag is read after the wait because
    // both arrive together.
    ASSERT_TRUE(test::waitUntil([&] { return !updates.checksAutomatically(); }));
    EXPECT_FALSE(updates.canCheck()) << "a check is running";
}
