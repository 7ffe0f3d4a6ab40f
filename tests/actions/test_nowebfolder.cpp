// Runs with a resource folder that holds no deck web app.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "actions/actionstore.h"
#include "base/iconcatalog.h"
#include "base/resources.h"
#include "base/translations.h"
#include "platform/fake/fakeclock.h"
#include "support/testsupport.h"

namespace brimtile {
namespace {

// Set before any test looks at the catalogue, which is read once.
const bool kResourcesSet = [] {
    // Runs during static initialisation, before main and so before any test body.
    qputenv("BRIMTILE_RESOURCES_DIR", QByteArray(BRIMTILE_TESTS_DIR "/actions/data"));
    return true;
}();

TEST(IconCatalogWithoutWebFolder, IsEmptyButKeepsItsAliases)
{
    const IconCatalog icons = IconCatalog::bundled();
    ASSERT_TRUE(kResourcesSet);
    EXPECT_FALSE(icons.folder());
    EXPECT_FALSE(icons.isListed());
    EXPECT_TRUE(icons.names().isEmpty());
    EXPECT_TRUE(icons.nameSet().isEmpty());
    // The aliases do not depend on the folder, so their count holds without it; adding or removing
    // one means changing this number.
    EXPECT_EQ(IconCatalog::aliases().size(), 156);
    const TranslationTables translations(resourcesDir());
    // No set of names at all, rather than an empty one against which every glyph would look
    // unknown.
    EXPECT_FALSE(ActionStore::bundledResources(icons, translations).glyphNames);
}

// Loads a document whose icon names a glyph that no list can confirm. With nothing to check
// against, the store must keep the glyph and must not count it as damage to repair.
TEST(IconCatalogWithoutWebFolder, StoreKeepsGlyphsItCannotCheck)
{
    ASSERT_TRUE(kResourcesSet);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("actions.json"));
    const QByteArray original = test::readFile(test::testsDir() + QStringLiteral("/actions/data/missing-glyphs.json"));
    test::writeFile(path, original);
    FakeClock clock;
    const TranslationTables translations(resourcesDir());
    ActionStore store(path, clock, ActionStore::portugueseDefaults(), QStringLiteral("pt-BR"),
                      ActionStore::bundledResources(IconCatalog::bundled(), translations));
    EXPECT_EQ(store.loadState(), ActionStore::LoadState::Loaded);
    EXPECT_EQ(store.action(QStringLiteral("media-next"))->icon.glyph, QStringLiteral("gone_glyph"));
    EXPECT_EQ(store.revision(), 3);
    // Byte for byte the same, so loading did not write the file back.
    EXPECT_EQ(test::readFile(path), original);
}

} // namespace
} // namespace brimtile
