/*
 * Checks the parts that depend on the desktop's surroundings: interface languages from the
 * environment, translation tables and the translator that serves them, lookup of desktop files by
 * app id, and file bookmarks. Each test builds its files in a temporary folder, except the one
 * that reads the bundled tables. TranslationTables reads a folder once, and a Translator made from
 * it answers Qt's lookups while installed. The tests that change XDG variables put the earlier
 * values back at their end, because the environment is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QTemporaryDir>

#include "platform/filebookmark.h"
#include "base/translations.h"
#include "platform/desktopapps.h"
#include "platform/language.h"
#include "support/testsupport.h"

namespace brimtile {
namespace {

TEST(UILanguages, FromTheEnvironment)
{
    struct Case {
        // Rows give LANGUAGE, LC_ALL, LC_MESSAGES and LANG in this order; an empty string stands
        // for a variable that says nothing.
        const char *language, *lcAll, *lcMessages, *lang;
        QStringList fallback;
        QStringList expected;
    };
    // The first non-empty one of LC_ALL, LC_MESSAGES and LANG gives the locale, and the LANGUAGE
    // entries go before it: en_GB:fr with pt_BR.UTF-8 gives en-GB, fr, pt-BR. Encoding and
    // modifier are cut off, so de_DE@euro becomes de-DE. A locale of C or POSIX leads to the
    // fallback list even when LANGUAGE is set, and the fallback's underscores become hyphens too.
    const Case cases[] = {
        {"", "", "", "pt_BR.UTF-8", {}, {"pt-BR"}},
        {"en_GB:fr", "", "", "pt_BR.UTF-8", {}, {"en-GB", "fr", "pt-BR"}},
        {"", "de_DE@euro", "fr_FR.UTF-8", "pt_BR", {}, {"de-DE"}},
        {"", "", "fr_FR.UTF-8", "pt_BR", {}, {"fr-FR"}},
        {"en", "C", "", "", {"pt-BR"}, {"pt-BR"}},
        {"", "", "", "", {"es-ES", "es"}, {"es-ES", "es"}},
        {"", "POSIX", "", "", {"it_IT"}, {"it-IT"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(uiLanguagesFromEnvironment(QString::fromLatin1(c.language), QString::fromLatin1(c.lcAll),
                                             QString::fromLatin1(c.lcMessages), QString::fromLatin1(c.lang), c.fallback),
                  c.expected)
            << c.language << "|" << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
    }
}

TEST(Translations, BestLanguageAndLookup)
{
    const QStringList available = {QStringLiteral("en"), QStringLiteral("pt-BR")};
    // Preferences are tried in order: de has no table, so en-GB decides and matches en. Another
    // region of the same language is accepted (pt-PT gives pt-BR), case is ignored, and with no
    // match or no preference the answer is pt-BR.
    const std::pair<QStringList, const char *> cases[] = {
        {{"en-US"}, "en"}, {{"pt-PT"}, "pt-BR"}, {{"pt_BR"}, "pt-BR"}, {{"PT-br"}, "pt-BR"},
        {{"de", "en-GB"}, "en"}, {{"de"}, "pt-BR"}, {{}, "pt-BR"},
    };
    for (const auto &[preferred, expected] : cases) {
        QStringList tags;
        // Puts the tags in hyphen form before the call, so the pt_BR row does not show that
        // bestLanguage itself takes underscores.
        for (const QString &p : preferred)
            tags.append(QString(p).replace(QLatin1Char('_'), QLatin1Char('-')));
        EXPECT_EQ(Translations::bestLanguage(tags, available), QLatin1String(expected)) << preferred.join(',').toStdString();
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("xx.lproj"));
    QDir(dir.path()).mkpath(QStringLiteral("yy.lproj"));
    test::writeFile(dir.filePath(QStringLiteral("xx.lproj/Localizable.json")), R"({"Repouso":"Zzz","n":3})");
    test::writeFile(dir.filePath(QStringLiteral("yy.lproj/Localizable.json")), "not json");
    const TranslationTables tables(dir.path());
    // A language is listed because its folder exists, even when its table cannot be parsed.
    EXPECT_EQ(tables.languages(), (QStringList{QStringLiteral("xx"), QStringLiteral("yy")}));
    EXPECT_EQ(tables.lookup(QStringLiteral("Repouso"), QStringLiteral("xx")), QStringLiteral("Zzz"));
    // There are two kinds of miss: a text missing from a known language gives the key back, while
    // an unknown language gives no value at all.
    EXPECT_EQ(tables.lookup(QStringLiteral("Desligar"), QStringLiteral("xx")), QStringLiteral("Desligar"));
    // The entry is the number 3, not a string, so it counts as missing.
    EXPECT_EQ(tables.lookup(QStringLiteral("n"), QStringLiteral("xx")), QStringLiteral("n"));
    EXPECT_EQ(tables.lookup(QStringLiteral("Repouso"), QStringLiteral("yy")), QStringLiteral("Repouso"));
    EXPECT_FALSE(tables.lookup(QStringLiteral("Repouso"), QStringLiteral("zz")));
    // The folder ../xx does not exist either, but a language name must in any case match one that
    // was read, not act as a path.
    EXPECT_FALSE(tables.lookup(QStringLiteral("Repouso"), QStringLiteral("../xx")));
}

// The tables are read when they are made and never again: a table changed
// or removed afterwards changes no answer, a folder added afterwards adds no
// language, and a translator made later still has the table as it was read.
TEST(Translations, TablesAreReadOnceAndKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("xx.lproj"));
    const QString file = dir.filePath(QStringLiteral("xx.lproj/Localizable.json"));
    test::writeFile(file, R"({"Repouso":"Zzz","Desligar":"Off"})");
    const TranslationTables tables(dir.path());
    // Asks for two texts with an entry and one without. The "(none)" mark would show if the
    // language itself were lost, which a returned key could not tell apart from a missing entry.
    const auto answers = [&tables] {
        QStringList out;
        for (const char *key : {"Repouso", "Desligar", "Reiniciar"})
            out << tables.lookup(QString::fromUtf8(key), QStringLiteral("xx")).value_or(QStringLiteral("(none)"));
        return out;
    };
    const QStringList first = answers();
    ASSERT_EQ(first, (QStringList{QStringLiteral("Zzz"), QStringLiteral("Off"), QStringLiteral("Reiniciar")}));

    // Changes one entry, drops another and adds a third, so a second reading would alter all three
    // answers.
    test::writeFile(file, R"({"Repouso":"changed","Reiniciar":"Again"})");
    EXPECT_EQ(answers(), first);
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("xx.lproj"))).removeRecursively());
    QDir(dir.path()).mkpath(QStringLiteral("zz.lproj"));
    EXPECT_EQ(answers(), first);
    EXPECT_EQ(tables.languages(), QStringList{QStringLiteral("xx")});
    EXPECT_FALSE(tables.lookup(QStringLiteral("Repouso"), QStringLiteral("zz")));

    // Made after its folder was removed, so it can only draw on the tables held in memory.
    Translator translator(QStringLiteral("xx"), tables);
    // Needs an application object. The translator takes itself out of the application when it is
    // destroyed at the end of the test.
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    EXPECT_EQ(Translations::localized(QStringLiteral("Repouso")), QStringLiteral("Zzz"));
    EXPECT_EQ(Translations::localized(QStringLiteral("Reiniciar")), QStringLiteral("Reiniciar"));
}

// tr(), qsTr(), translate() with any context and localized() all answer from
// the one installed table; a text without an entry shows its key.
TEST(Translator, ServesEveryLookupPathAndShowsTheKeyWithoutAnEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("xx.lproj"));
    test::writeFile(dir.filePath(QStringLiteral("xx.lproj/Localizable.json")), R"({"Repouso":"Zzz","Vazio":""})");
    QJSEngine engine;
    // Without this extension a plain QJSEngine has no qsTr function.
    engine.installExtensions(QJSEngine::TranslationExtension);
    const auto qsTr = [&engine](const char *text) {
        // The text is pasted between single quotes, so it must not contain an apostrophe or a
        // backslash.
        return engine.evaluate(QStringLiteral("qsTr('%1')").arg(QString::fromUtf8(text))).toString();
    };
    const TranslationTables tables(dir.path());
    {
        // Lives in its own block: its destructor uninstalls it, and the checks after the block
        // rely on that.
        Translator translator(QStringLiteral("xx"), tables);
        EXPECT_EQ(translator.language(), QStringLiteral("xx"));
        ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
        EXPECT_EQ(QObject::tr("Repouso"), QStringLiteral("Zzz"));
        // The table has no contexts, so the one given here must not affect the answer.
        EXPECT_EQ(QCoreApplication::translate("ClaudeCode", "Repouso"), QStringLiteral("Zzz"));
        EXPECT_EQ(Translations::localized(QStringLiteral("Repouso")), QStringLiteral("Zzz"));
        EXPECT_EQ(qsTr("Repouso"), QStringLiteral("Zzz"));
        EXPECT_EQ(Translations::localized(QStringLiteral("Desligar")), QStringLiteral("Desligar"));
        EXPECT_EQ(qsTr("Desligar"), QStringLiteral("Desligar"));
        // An empty translation counts as no entry; otherwise the text would vanish from the
        // interface.
        EXPECT_EQ(Translations::localized(QStringLiteral("Vazio")), QStringLiteral("Vazio"));
    }
    EXPECT_EQ(QObject::tr("Repouso"), QStringLiteral("Repouso"));
    EXPECT_EQ(Translations::localized(QStringLiteral("Repouso")), QStringLiteral("Repouso"));

    // A language without a table translates nothing and is not even installed.
    Translator none(QStringLiteral("zz"), tables);
    EXPECT_TRUE(none.isEmpty());
    // Qt returns false for a translator that reports itself empty, so callers must not take false
    // as an error for such a language.
    EXPECT_FALSE(QCoreApplication::installTranslator(&none));
    EXPECT_EQ(Translations::localized(QStringLiteral("Repouso")), QStringLiteral("Repouso"));
}

TEST(Translations, BundledTablesCoverEveryBuiltInText)
{
    const TranslationTables tables(test::testsDir() + QStringLiteral("/../resources"));
    const auto *pt = tables.table(QStringLiteral("pt-BR"));
    const auto *en = tables.table(QStringLiteral("en"));
    ASSERT_TRUE(pt);
    ASSERT_TRUE(en);
    // Equal counts together with the check below that each Portuguese key exists in English mean
    // that both tables hold the same keys.
    EXPECT_EQ(pt->keys().size(), en->keys().size());
    // The Portuguese table holds each text itself, or its words for this
    // desktop where the Mac's own words would not be true here.
    for (auto it = pt->cbegin(); it != pt->cend(); ++it) {
        EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
        // Needed besides the next check: value() gives an empty string for a missing key, which
        // also differs from the key and would pass there.
        EXPECT_TRUE(en->contains(it.key())) << it.key().toStdString();
        // An English entry equal to its Portuguese key is taken as untranslated, so a word spelled
        // the same in both languages cannot be added without changing this check.
        EXPECT_NE(en->value(it.key()), it.key()) << it.key().toStdString();
    }
}

TEST(DesktopApps, IdsAreResolvedOnlyInsideTheApplicationFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("a/applications"));
    const QString second = dir.filePath(QStringLiteral("b/applications"));
    QDir().mkpath(first);
    QDir().mkpath(second);
    test::writeFile(first + QStringLiteral("/org.example.One.desktop"), "[Desktop Entry]\nName=One\n");
    test::writeFile(second + QStringLiteral("/org.example.One.desktop"), "[Desktop Entry]\nName=Other\n");
    test::writeFile(second + QStringLiteral("/two_app-2.desktop"), "[Desktop Entry]\nName=Two\n");
    // Sits one level above the first folder, exactly where ../evil would lead. The file exists, so
    // getting nothing shows that the id was refused and not just that no file was found.
    test::writeFile(dir.filePath(QStringLiteral("a/evil.desktop")), "[Desktop Entry]\nName=Evil\n");
    const QStringList folders = {first, second};
    // The earlier folder wins when both hold the same id, and the .desktop ending is optional. Ids
    // with a slash or a space, "..", and the empty id find nothing. The last row finds nothing
    // only because no counterpart has been written yet.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"org.example.One", first + QStringLiteral("/org.example.One.desktop")},
        {"org.example.One.desktop", first + QStringLiteral("/org.example.One.desktop")},
        {"two_app-2", second + QStringLiteral("/two_app-2.desktop")},
        {"../evil", std::nullopt},
        {"..", std::nullopt},
        {"a/b", std::nullopt},
        {"evil", std::nullopt},
        {"", std::nullopt},
        {"org example", std::nullopt},
        {"com.apple.calculator", std::nullopt},
    };
    for (const auto &[id, expected] : cases)
        EXPECT_EQ(findDesktopFile(QString::fromLatin1(id), folders), expected) << id;

    // A built-in button's Mac app id finds the desktop's counterpart, the
    // most common one first; an app of that very id would win.
    test::writeFile(second + QStringLiteral("/galculator.desktop"), "[Desktop Entry]\nName=Galculator\n");
    EXPECT_EQ(findDesktopFile(QStringLiteral("com.apple.calculator"), folders), second + QStringLiteral("/galculator.desktop"));
    // Both counterparts now lie in the same folder, so the order of preference decides between
    // them, not the folder order.
    test::writeFile(second + QStringLiteral("/org.gnome.Calculator.desktop"), "[Desktop Entry]\nName=Calculadora\n");
    EXPECT_EQ(findDesktopFile(QStringLiteral("com.apple.calculator"), folders), second + QStringLiteral("/org.gnome.Calculator.desktop"));
    test::writeFile(first + QStringLiteral("/com.apple.calculator.desktop"), "[Desktop Entry]\nName=Own\n");
    EXPECT_EQ(findDesktopFile(QStringLiteral("com.apple.calculator"), folders), first + QStringLiteral("/com.apple.calculator.desktop"));
    // An id whose counterparts are not installed still gives nothing.
    EXPECT_FALSE(findDesktopFile(QStringLiteral("com.apple.Music"), folders));

    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("a")).toUtf8());
    // The relative entry must be dropped and the repeated "a" must not appear twice, which leaves
    // the home folder first and then "b", each with /applications added.
    qputenv("XDG_DATA_DIRS", (dir.filePath(QStringLiteral("b")) + QStringLiteral(":relative:") + dir.filePath(QStringLiteral("a"))).toUtf8());
    EXPECT_EQ(applicationFolders(), folders);
    qputenv("XDG_DATA_HOME", savedHome);
    qputenv("XDG_DATA_DIRS", savedDirs);
    // Setting a null value leaves the variable present but empty, so one that was unset before has
    // to be removed again.
    if (savedHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    if (savedDirs.isNull())
        qunsetenv("XDG_DATA_DIRS");
}

TEST(FileBookmark, ResolvesPresentItemsOutsideTheTrash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // Makes data/Trash under the temporary folder the user's trash, so the real one is not
    // involved.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    const QString file = dir.filePath(QStringLiteral("docs/a b.txt"));
    test::writeFile(file, "x");
    const QString xdgTrashed = dir.filePath(QStringLiteral("data/Trash/files/a.txt"));
    test::writeFile(xdgTrashed, "x");
    const QString macTrashed = dir.filePath(QStringLiteral(".Trash/a.txt"));
    test::writeFile(macTrashed, "x");
    const QString volumeTrashed = dir.filePath(QStringLiteral(".Trash-1000/files/a.txt"));
    test::writeFile(volumeTrashed, "x");
    const QString link = dir.filePath(QStringLiteral("docs/link"));
    // The link lies outside the trash but its target lies inside, so comparing the path as written
    // would not be enough.
    QFile::link(xdgTrashed, link);
    // A folder link into the trash: the file is reached through it.
    const QString folderLink = dir.filePath(QStringLiteral("docs/trashlink"));
    QFile::link(dir.filePath(QStringLiteral("data/Trash/files")), folderLink);
    const QString throughFolderLink = folderLink + QStringLiteral("/a.txt");

    // A bookmark is the absolute path as UTF-8 bytes. Missing, relative, empty and badly encoded
    // ones do not resolve, nor does anything in one of the three trash forms, whether named
    // directly or reached through a link.
    const std::pair<QByteArray, bool> cases[] = {
        {file.toUtf8(), true},
        {dir.filePath(QStringLiteral("docs")).toUtf8(), true},
        {xdgTrashed.toUtf8(), false},
        {macTrashed.toUtf8(), false},
        {volumeTrashed.toUtf8(), false},
        {link.toUtf8(), false},
        {throughFolderLink.toUtf8(), false},
        {dir.filePath(QStringLiteral("missing")).toUtf8(), false},
        {QByteArray("relative/path"), false},
        {QByteArray(), false},
        {QByteArray("\xff\xfe/x"), false},
    };
    for (const auto &[bytes, present] : cases) {
        const auto resolved = FileBookmark::resolve(bytes);
        EXPECT_EQ(resolved.has_value(), present) << bytes.toStdString();
        if (resolved) {
            // The path comes back as it was stored, without being rewritten.
            EXPECT_EQ(resolved->path.toUtf8(), bytes);
            EXPECT_FALSE(resolved->isStale);
        }
    }
    // A file moved into the trash is gone although it still exists.
    const QString moved = dir.filePath(QStringLiteral("data/Trash/files/a b.txt"));
    const QByteArray bookmark = *FileBookmark::make(file);
    ASSERT_TRUE(FileBookmark::resolve(bookmark));
    ASSERT_TRUE(QFile::rename(file, moved));
    // Making a bookmark for a trashed file succeeds, since its value is used here; the refusal
    // comes when it is resolved.
    EXPECT_FALSE(FileBookmark::resolve(*FileBookmark::make(moved)));
    EXPECT_FALSE(FileBookmark::make(QStringLiteral("relative")));

    // An unset variable reads as null and must be removed, not set to an empty value.
    if (savedDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedDataHome);
}

} // namespace
} // namespace brimtile
