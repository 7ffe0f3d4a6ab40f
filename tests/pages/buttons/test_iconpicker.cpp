// The icon picker's search: the query's normal form, which keyword adds its
// terms, the names found, and the list model the grid shows.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "iconpickermodel.h"
#include "support/testsupport.h"

using namespace brimtile;

namespace {

// Normalising trims spaces and tabs at both ends, lowercases, drops accents and turns an inner
// space into an underscore, so "ao vivo" can meet names and keywords written like "ao_vivo". Blank
// text becomes an empty query.
TEST(IconPicker, NormalisesTheSearchText)
{
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("  Música \t"), QStringLiteral("musica")},
        {QStringLiteral("ao vivo"), QStringLiteral("ao_vivo")},
        {QStringLiteral("CÂMERA"), QStringLiteral("camera")},
        {QStringLiteral("Coração"), QStringLiteral("coracao")},
        {QStringLiteral("   "), QString()},
        // Line breaks are not trimmed.
        {QStringLiteral("home\n"), QStringLiteral("home\n")},
    };
    for (const auto &[search, query] : rows)
        EXPECT_EQ(IconPickerModel::normalizedQuery(search), query) << search.toStdString();
}

TEST(IconPicker, RanksTheKeywordThatAddsItsTerms)
{
    // The exact size is pinned: adding or removing a keyword means changing this number, and may
    // also change which keyword wins for a prefix below.
    EXPECT_EQ(IconPickerModel::keywords().size(), 94u);
    // The order of the rules decides these rows. "pl" gives "planta" and not "play" because n
    // sorts before y. "coracoes" gives "cor" because it parts from "coracao" at the sixth letter,
    // so the longest keyword it really starts with is the shorter one.
    const std::pair<const char *, std::optional<QString>> rows[] = {
        // The keyword itself.
        {"cor", QStringLiteral("cor")},
        {"play", QStringLiteral("play")},
        {"ao_vivo", QStringLiteral("ao_vivo")},
        // Else the first, alphabetically, that starts with the query.
        {"c", QStringLiteral("cachorro")},
        {"corac", QStringLiteral("coracao")},
        {"tel", QStringLiteral("tela")},
        {"pl", QStringLiteral("planta")},
        {"estrel", QStringLiteral("estrela")},
        // Else the longest keyword that the query starts with.
        {"musicas", QStringLiteral("musica")},
        {"coracoes", QStringLiteral("cor")},
        {"playlist", QStringLiteral("play")},
        {"livestream", QStringLiteral("live")},
        // None.
        {"home", std::nullopt},
        {"xyz", std::nullopt},
        {"", std::nullopt},
    };
    // keywordFor is given text already in normal form, unlike matches() further down, which takes
    // what the user typed. The empty query needs its own answer, since every keyword starts with
    // an empty string.
    for (const auto &[query, keyword] : rows)
        EXPECT_EQ(IconPickerModel::keywordFor(QString::fromUtf8(query)), keyword) << query;
}

TEST(IconPicker, FindsNamesByTheQueryAndItsKeywordsTerms)
{
    // The expected lists below keep the order of this list, which is alphabetical.
    const QStringList names{QStringLiteral("album"),        QStringLiteral("favorite"),
                            QStringLiteral("home"),         QStringLiteral("live_tv"),
                            QStringLiteral("music_note"),   QStringLiteral("pets"),
                            QStringLiteral("photo_camera"), QStringLiteral("power_off"),
                            QStringLiteral("power_settings_new"), QStringLiteral("star"),
                            QStringLiteral("videocam")};
    // A name is found through the query itself ("HOME") or through the terms of its keyword
    // ("gato" and "cachorro" both lead to "pets"). "coracoes" falls back to the keyword "cor",
    // which adds nothing that occurs in these names, so the result is empty and not the whole
    // list.
    const std::pair<QString, QStringList> rows[] = {
        {QString(), names},
        {QStringLiteral("   "), names},
        {QStringLiteral(" Música "), {QStringLiteral("album"), QStringLiteral("music_note")}},
        {QStringLiteral("HOME"), {QStringLiteral("home")}},
        {QStringLiteral("Estrel"), {QStringLiteral("star")}},
        {QStringLiteral("desligar"), {QStringLiteral("power_off"), QStringLiteral("power_settings_new")}},
        {QStringLiteral("gato"), {QStringLiteral("pets")}},
        {QStringLiteral("cachorro"), {QStringLiteral("pets")}},
        {QStringLiteral("CÂMERA"), {QStringLiteral("photo_camera"), QStringLiteral("videocam")}},
        {QStringLiteral("Câmera"), {QStringLiteral("photo_camera"), QStringLiteral("videocam")}},
        {QStringLiteral("ao vivo"), {QStringLiteral("live_tv")}},
        {QStringLiteral("twitch"), {QStringLiteral("live_tv")}},
        {QStringLiteral("coracoes"), {}},
        {QStringLiteral("coracao"), {QStringLiteral("favorite")}},
    };
    for (const auto &[search, found] : rows)
        EXPECT_EQ(IconPickerModel::matches(search, names), found) << search.toStdString();
}

TEST(IconPicker, ShowsTheWholeCatalogueAndFollowsTheChosenName)
{
    const IconCatalog catalog(QStringLiteral(BRIMTILE_ICON_FOLDER));
    // Stops here on an empty catalogue, because the count and caption comparisons below would hold
    // for zero icons as well.
    ASSERT_GT(catalog.names().size(), 1000);
    IconPickerModel model(catalog, QStringLiteral("home"));
    EXPECT_EQ(model.count(), catalog.names().size());
    EXPECT_EQ(model.caption(), QString::number(catalog.names().size()) +
                                   QStringLiteral(" ícones · nomes em inglês, como music, games ou home"));
    // Reads the selection through the model's roles, row by row, so a result with one name also
    // proves that no second row is marked.
    const auto selectedNames = [&] {
        QStringList selected;
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.data(model.index(row), IconPickerModel::SelectedRole).toBool())
                selected << model.data(model.index(row), IconPickerModel::NameRole).toString();
        }
        return selected;
    };
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("home")});

    // Created after the constructor has filled the model, so the one signal expected is the
    // query's.
    QSignalSpy counts(&model, &IconPickerModel::countChanged);
    model.setQuery(QStringLiteral("desligar"));
    EXPECT_EQ(counts.count(), 1);
    // Names of the real catalogue may carry more than the term, hence contains() instead of
    // equality. The loop passes without checking anything when there are no rows, which is why the
    // count is tested after it.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString name = model.data(model.index(row), IconPickerModel::NameRole).toString();
        EXPECT_TRUE(name.contains(QStringLiteral("power_settings_new")) || name.contains(QStringLiteral("power_off")) ||
                    name.contains(QStringLiteral("desligar")))
            << name.toStdString();
    }
    EXPECT_GT(model.count(), 0);
    // The chosen "home" is filtered out, so no row is selected, yet the choice itself is kept for
    // when its row returns.
    EXPECT_EQ(selectedNames(), QStringList{});
    // Back to everything: the chosen cell is selected again.
    model.setQuery(QStringLiteral(" "));
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("home")});

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setGlyph(QStringLiteral("star"));
    // One signal for the row that loses the selection and one for the row that gains it.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("star")});
    // A name outside the catalogue still replaces the old choice: "star" is deselected and nothing
    // takes its place.
    model.setGlyph(QStringLiteral("not_an_icon"));
    EXPECT_EQ(selectedNames(), QStringList{});

    model.setQuery(QStringLiteral("zzzz"));
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.caption(), QStringLiteral("0 ícones · nomes em inglês, como music, games ou home"));
}

TEST(IconPicker, AMissingIconFolderGivesNoIcons)
{
    // No folder at all is a valid catalogue with no names, and the chosen "home" does not add a
    // row of its own.
    IconPickerModel model(IconCatalog(std::nullopt), QStringLiteral("home"));
    EXPECT_EQ(model.count(), 0);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
