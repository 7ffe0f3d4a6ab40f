/*
 * Checks the icon catalog against the glyph names other parts of the app ask for. requiredGlyphs
 * collects those names from the action defaults, the button draft kinds and the alias targets, and
 * the first test looks them up both in the catalog's set and as files in its folder. The remaining
 * tests pin the order of the list, the alias lookup and the way a folder becomes names; the
 * listing test builds its own temporary folder, so it does not depend on the bundled icons.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "actions/actionstore.h"
#include "actions/buttondraft.h"
#include "base/iconcatalog.h"
#include "support/testsupport.h"

namespace brimtile {
namespace {

// Every glyph the app can name on its own: built-ins, kind defaults (both
// tables) and every alias target.
QSet<QString> requiredGlyphs()
{
    QSet<QString> glyphs;
    for (const Action &a : ActionStore::portugueseDefaults())
        glyphs.insert(*a.icon.glyph);
    for (const ButtonDraft::Kind k : ButtonDraft::allKinds())
        glyphs.insert(ButtonDraft::defaultGlyph(k));
    using K = Action::Kind;
    // Media and power carry their value as a string, so they are asked once here with "other" and
    // again below with the raw values of allCases.
    const QList<K> kinds = {
        K::openApp({}), K::openURL({}), K::copyText({}), K::webhook({}, {}), K::openFile({}, {}), K::keepAwake(),
        K::shortcut(0, 0, {}), K::monitorInput(1, 2), K::media(QStringLiteral("other")), K::power(QStringLiteral("other"))};
    for (const K &k : kinds)
        glyphs.insert(ActionStore::defaultGlyph(Action{QStringLiteral("custom"), {}, {}, {}, k}));
    for (const MediaControl m : MediaControl::allCases())
        glyphs.insert(ActionStore::defaultGlyph(Action{QStringLiteral("custom"), {}, {}, {}, K::media(m.rawValue())}));
    for (const PowerAction p : PowerAction::allCases())
        glyphs.insert(ActionStore::defaultGlyph(Action{QStringLiteral("custom"), {}, {}, {}, K::power(p.rawValue())}));
    for (const QString &target : IconCatalog::aliases())
        glyphs.insert(target);
    return glyphs;
}

TEST(IconCatalog, BundledFolderHoldsEveryGlyphTheAppNames)
{
    const IconCatalog icons = IconCatalog::bundled();
    ASSERT_TRUE(icons.folder());
    ASSERT_TRUE(icons.isListed());
    const QSet<QString> required = requiredGlyphs();
    // A floor on distinct names: if a large source table came back empty, the loop below would
    // pass with little to check.
    EXPECT_GE(required.size(), 137);
    for (const QString &glyph : required) {
        EXPECT_TRUE(icons.nameSet().contains(glyph)) << glyph.toStdString();
        EXPECT_TRUE(QFileInfo(*icons.folder() + QLatin1Char('/') + glyph + QStringLiteral(".svg")).isFile())
            << glyph.toStdString();
    }
    EXPECT_TRUE(QFileInfo(*icons.folder() + QStringLiteral("/LICENSE")).isFile());
    for (const QString &name : icons.names())
        EXPECT_FALSE(name.endsWith(QLatin1String("-fill"))) << name.toStdString();
}

TEST(IconCatalog, NamesAreSortedAndMatchTheSet)
{
    const IconCatalog icons = IconCatalog::bundled();
    const QStringList &names = icons.names();
    EXPECT_TRUE(std::is_sorted(names.cbegin(), names.cend()));
    // A name listed twice would count twice in the list but once in the set.
    EXPECT_EQ(qsizetype(icons.nameSet().size()), names.size());
}

TEST(IconCatalog, AliasTable)
{
    const auto &aliases = IconCatalog::aliases();
    EXPECT_EQ(aliases.size(), 156);
    // The lookup takes a single step: "cpu" gives "memory", although "memory" is itself an alias
    // for "sd_card".
    const std::pair<const char *, const char *> samples[] = {
        {"lightning", "bolt"}, {"coffee", "coffee"}, {"link", "link"}, {"plugs", "link_off"},
        {"memory", "sd_card"}, {"columns", "view_column"}, {"x", "close"}, {"cpu", "memory"},
    };
    for (const auto &[from, to] : samples)
        EXPECT_EQ(IconCatalog::alias(QString::fromLatin1(from)), QString::fromLatin1(to)) << from;
    EXPECT_FALSE(IconCatalog::alias(QStringLiteral("bolt")));
}

TEST(IconCatalog, ListingKeepsOnlySvgFilesWithoutTheirExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"zeta.svg", "alpha.svg", "notes.txt", "image.SVG", "README", "mid.svg.bak"})
        test::writeFile(dir.filePath(QString::fromLatin1(name)), "<svg/>");
    // A folder may carry the .svg ending too, and it must not be taken for an icon.
    QDir(dir.path()).mkdir(QStringLiteral("folder.svg"));
    EXPECT_EQ(IconCatalog::namesIn(dir.path()), (QStringList{QStringLiteral("alpha"), QStringLiteral("zeta")}));
    // Without a readable folder the result has no value, which is not the same as an empty list.
    EXPECT_FALSE(IconCatalog::namesIn(std::nullopt));
    EXPECT_FALSE(IconCatalog::namesIn(dir.filePath(QStringLiteral("missing"))));
}

} // namespace
} // namespace brimtile
