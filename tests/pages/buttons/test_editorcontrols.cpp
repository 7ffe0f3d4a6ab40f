// The button editor's small controls over real files and fakes: colour
// titles, file labels and the file chooser over a temporary folder, the
// apps of a fixture of desktop entries, the key-access row and the monitor
// row's read off the main thread.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include "platform/filebookmark.h"
#include "actions/keypresser.h"
#include "actions/monitorinput.h"
#include "appchoosermodel.h"
#include "editorkit.h"
#include "editorrowmodels.h"
#include "filechoosermodel.h"
#include "platform/desktopappindex.h"
#include "platform/desktopapps.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakeddcmonitor.h"
#include "platform/fake/fakekeyinjector.h"
#include "platform/fake/fakeremotekeyboard.h"
#include "support/testsupport.h"

using namespace brimtile;

namespace {

// Makes the parent folders before writing, so a test can name a file several folders deep, such as
// docs/Notas da reunião.txt, without preparing them. A folder that already exists is no failure
// for mkpath, so repeated writes into one folder work.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    test::writeFile(path, bytes);
}

TEST(EditorKit, TitlesTheColourDots)
{
    // The lists are compared as wholes, so the order of the names is part of the contract as well
    // as the names themselves.
    EXPECT_EQ(EditorKit::paletteNames(),
              (QStringList{QStringLiteral("blue"), QStringLiteral("indigo"), QStringLiteral("purple"),
                           QStringLiteral("pink"), QStringLiteral("red"), QStringLiteral("orange"),
                           QStringLiteral("yellow"), QStringLiteral("green"), QStringLiteral("teal"),
                           QStringLiteral("gray")}));
    // The ten palette names come first, each with its own title. The last three rows fix the
    // fallback to "Azul": "Indigo" shows that the lookup minds the case, the empty name stands for
    // no colour, and "brown" is a name outside the palette.
    const std::pair<const char *, const char *> rows[] = {
        {"blue", "Azul"},       {"indigo", "Índigo"},        {"purple", "Roxo"},   {"pink", "Rosa"},
        {"red", "Vermelho"},    {"orange", "Laranja"},       {"yellow", "Amarelo"}, {"green", "Verde"},
        {"teal", "Azul-petróleo"}, {"gray", "Cinza"},        {"Indigo", "Azul"},   {"", "Azul"},
        {"brown", "Azul"},
    };
    for (const auto &[name, title] : rows)
        EXPECT_EQ(EditorKit::titleForColor(QString::fromUtf8(name)), QString::fromUtf8(title)) << name;
}

TEST(EditorKit, FileLabelFollowsTheItemIntoTheTrashAndBack)
{
    QTemporaryDir home;
    // Points the data home into the temporary folder before any label is asked for, so that
    // data/Trash below it is the trash the code under test sees and the real user's trash plays no
    // part.
    test::ScopedEnv dataHome("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    const QString file = home.filePath(QStringLiteral("docs/Notas da reunião.txt"));
    write(file, "hello\n");
    // Made while the file is still at its first path. The same bytes are used again after each
    // move, so the later answers depend only on where the file is at that moment.
    const QByteArray bookmark = *FileBookmark::make(file);
    const QString name = QStringLiteral("Notas da reunião.txt");
    EditorKit kit;

    QVariantMap label = kit.fileLabel(bookmark, name);
    EXPECT_TRUE(label.value(QStringLiteral("present")).toBool());
    EXPECT_EQ(label.value(QStringLiteral("text")).toString(), name);
    EXPECT_EQ(label.value(QStringLiteral("icon")).toString(), QStringLiteral("description"));

    // The freedesktop layout keeps trashed items in Trash/files under the data home, so with the
    // variable set above a plain rename to this path puts the file in the trash.
    const QString trashed = home.filePath(QStringLiteral("data/Trash/files/Notas da reunião.txt"));
    QDir().mkpath(QFileInfo(trashed).absolutePath());
    ASSERT_TRUE(QFile::rename(file, trashed));
    // Still missing though the file exists at a path whose bookmark we test too.
    label = kit.fileLabel(bookmark, name);
    EXPECT_FALSE(label.value(QStringLiteral("present")).toBool());
    EXPECT_EQ(label.value(QStringLiteral("text")).toString(), QStringLiteral("Notas da reunião.txt (não encontrado)"));
    // Here the bookmark is made from the trash path itself, where the file does exist. It still
    // counts as not present, so the answer cannot come from a mere check that the path exists.
    EXPECT_FALSE(kit.fileLabel(*FileBookmark::make(trashed), name).value(QStringLiteral("present")).toBool());

    ASSERT_TRUE(QFile::rename(trashed, file));
    EXPECT_TRUE(kit.fileLabel(bookmark, name).value(QStringLiteral("present")).toBool());
    // The folder made for the file earlier is labelled too: the icon depends on what the bookmark
    // leads to, "folder" here against "description" for the text file above.
    EXPECT_EQ(kit.fileLabel(*FileBookmark::make(home.filePath(QStringLiteral("docs"))), QStringLiteral("docs"))
                  .value(QStringLiteral("icon"))
                  .toString(),
              QStringLiteral("folder"));
    // Bytes that lead to no file give a label with present false, so a caller can show a damaged
    // bookmark like any missing file.
    EXPECT_FALSE(kit.fileLabel(QByteArray("not a path"), name).value(QStringLiteral("present")).toBool());
}

TEST(EditorKit, ChoosingAFileNamesTheButtonAndKeepsTheAutomaticIconInStep)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Fotos 2024"));
    const QString file = dir.filePath(QStringLiteral("relatorio.final.pdf"));
    const QString dotFile = dir.filePath(QStringLiteral(".bashrc"));
    QDir().mkpath(folder);
    write(file, "%PDF-1.4\n");
    write(dotFile, "x");
    // A path must be absolute and must exist to become a choice. Both failures give nullopt, so
    // the calls below dereference the result only for paths created above.
    EXPECT_EQ(EditorKit::fileChoice(dir.filePath(QStringLiteral("missing"))), std::nullopt);
    EXPECT_EQ(EditorKit::fileChoice(QStringLiteral("relative/path")), std::nullopt);

    ButtonDraft draft;
    draft.kind = ButtonDraft::Kind::file;
    // "description" is the glyph a plain file gets automatically, so the draft starts with an
    // automatic icon. That is what allows the folder choice to replace it with "folder", and the
    // later file choice to turn it back.
    draft.glyph = QStringLiteral("description");
    const auto folderChoice = *EditorKit::fileChoice(folder);
    EXPECT_TRUE(folderChoice.isFolder);
    EditorKit::applyFileChoice(draft, folderChoice);
    // The bookmark of a choice is the path's UTF-8 bytes.
    EXPECT_EQ(draft.bookmark, folder.toUtf8());
    EXPECT_EQ(draft.fileName, QStringLiteral("Fotos 2024"));
    EXPECT_EQ(draft.label, QStringLiteral("Fotos 2024"));
    EXPECT_EQ(draft.glyph, QStringLiteral("folder"));
    // The folder choice shows in the glyph and the bookmark; the draft's own isFolder keeps its
    // false value.
    EXPECT_FALSE(draft.isFolder);

    // A second pick replaces the item but not the name the first one wrote.
    EditorKit::applyFileChoice(draft, *EditorKit::fileChoice(file));
    EXPECT_EQ(draft.bookmark, file.toUtf8());
    EXPECT_EQ(draft.fileName, QStringLiteral("relatorio.final.pdf"));
    EXPECT_EQ(draft.label, QStringLiteral("Fotos 2024"));
    EXPECT_EQ(draft.glyph, QStringLiteral("description"));

    // A blank name takes the file's name without its extension; a glyph the
    // user picked stays.
    ButtonDraft other;
    // Spaces and a line break alone count as no name, so the choice below may fill the label in.
    other.label = QStringLiteral("  \n");
    other.glyph = QStringLiteral("star");
    EditorKit::applyFileChoice(other, *EditorKit::fileChoice(file));
    // Only the last extension is cut: "relatorio.final.pdf" becomes "relatorio.final", not
    // "relatorio". The fileName checked earlier keeps the full name.
    EXPECT_EQ(other.label, QStringLiteral("relatorio.final"));
    EXPECT_EQ(other.glyph, QStringLiteral("star"));
    // Tries the kind of item whose automatic glyph differs, since a folder would turn
    // "description" into "folder". "star" is not an automatic glyph, so it survives this choice as
    // well.
    EditorKit::applyFileChoice(other, *EditorKit::fileChoice(folder));
    EXPECT_EQ(other.glyph, QStringLiteral("star"));

    ButtonDraft hidden;
    EditorKit::applyFileChoice(hidden, *EditorKit::fileChoice(dotFile));
    // The only dot of ".bashrc" is its first character, so cutting an extension there would leave
    // an empty label. The whole name is used instead.
    EXPECT_EQ(hidden.label, QStringLiteral(".bashrc"));
}

TEST(EditorKit, ChoosingAnAppNamesOnlyAnUnnamedButton)
{
    ButtonDraft draft;
    draft.glyph = QStringLiteral("terminal");
    // The label is still empty here, so the app's name fills it. The glyph is left alone, unlike
    // in a file choice, which keeps an automatic glyph in step.
    EditorKit::applyAppChoice(draft, QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculadora"));
    EXPECT_EQ(draft.bundleID, QStringLiteral("org.gnome.Calculator"));
    EXPECT_EQ(draft.appName, QStringLiteral("Calculadora"));
    EXPECT_EQ(draft.label, QStringLiteral("Calculadora"));
    EXPECT_EQ(draft.glyph, QStringLiteral("terminal"));
    draft.label = QStringLiteral("Contas");
    // A second choice always replaces the id and the app name together, but the label is no longer
    // empty and so belongs to the user.
    EditorKit::applyAppChoice(draft, QStringLiteral("org.kde.kate"), QStringLiteral("Kate"));
    EXPECT_EQ(draft.bundleID, QStringLiteral("org.kde.kate"));
    EXPECT_EQ(draft.appName, QStringLiteral("Kate"));
    EXPECT_EQ(draft.label, QStringLiteral("Contas"));
}

// A fixture of desktop entries in a data home and two data folders.
class DesktopFixture : public testing::Test {
protected:
    // Builds the tree anew for each test, since gtest makes a new fixture object every time. Tests
    // may therefore delete entries without disturbing one another. Most entries exist for a single
    // rule, so a change here shifts the counts and lists the tests expect.
    void SetUp() override
    {
        home = root.filePath(QStringLiteral("home"));
        first = root.filePath(QStringLiteral("share1"));
        second = root.filePath(QStringLiteral("share2"));
        // Wraps each body in a leading comment line and a trailing action group. The action has a
        // Name of its own, so a reader that does not stop at the end of the Desktop Entry group
        // would show "Nova janela" as the name of every app.
        const auto entry = [](const char *body) {
            return QByteArray("# a comment\n[Desktop Entry]\n") + body + "\n[Desktop Action new]\nName=Nova janela\n";
        };
        // Three names for one app tell the language steps apart: pt-BR takes the pt_BR name, pt-PT
        // falls back to pt, and en gets the plain Name.
        write(first + "/applications/org.gnome.Calculator.desktop",
              entry("Type=Application\nName=Calculator\nName[pt_BR]=Calculadora\nName[pt]=Calculadora PT\n"
                    "Icon=accessories-calculator\nExec=gnome-calculator"));
        write(first + "/applications/texteditor.desktop",
              entry("Type=Application\nName=Text Editor\nName[pt]=Editor de texto\nIcon=/opt/te/icon.png"));
        // The file holds a backslash followed by s, the desktop entry escape for a space, so the
        // name must read "Zeal Docs".
        write(first + "/applications/zeal.desktop", entry("Type=Application\nName=Zeal\\sDocs"));
        // An entry in a subfolder takes the folder into its id, with a dash for the slash:
        // kde/kate.desktop is the app "kde-kate".
        write(first + "/applications/kde/kate.desktop", entry("Type=Application\nName=Kate"));
        // This entry and the next four must stay out of the list, each for a different reason:
        // NoDisplay, Hidden, a type other than Application, no Name at all, and a file that is not
        // a .desktop file.
        write(first + "/applications/helper.desktop", entry("Type=Application\nName=Helper\nNoDisplay=true"));
        write(first + "/applications/gone.desktop", entry("Type=Application\nName=Gone\nHidden=true"));
        write(first + "/applications/site.desktop", entry("Type=Link\nName=Site\nURL=https://example.org"));
        write(first + "/applications/noname.desktop", entry("Type=Application\nExec=true"));
        write(first + "/applications/notes.txt", "not an entry");
        // The same ids in the second folder are hidden by the first.
        write(second + "/applications/zeal.desktop", entry("Type=Application\nName=Old Zeal"));
        // This entry is complete and visible by itself. It must stay out all the same, because the
        // Hidden entry of the same id in the first folder removes the app for the folders after
        // it.
        write(second + "/applications/gone.desktop", entry("Type=Application\nName=Gone Again"));
        // The accented first letter checks the sorting: compared by bare code points, "Á" would
        // land after "Z", but this app must head the list.
        write(second + "/applications/browser.desktop", entry("Type=Application\nName=Árvore Browser"));
        // The user's own entry hides the system one.
        write(home + "/applications/texteditor.desktop",
              entry("Type=Application\nName=My Editor\nName[pt_BR]=Meu editor"));
    }

    // The order is the precedence: for an id found in several folders the earliest folder wins. It
    // has to match the order applicationFolders() derives from the environment, which the first
    // test compares.
    QStringList folders() const
    {
        return {home + "/applications", first + "/applications", second + "/applications"};
    }

    // Owns the whole tree and deletes it with the fixture. The three paths below are plain strings
    // into it.
    QTemporaryDir root;
    QString home;
    QString first;
    QString second;
};

TEST_F(DesktopFixture, ListsTheAppsToShowInTheAppsLanguage)
{
    // Both variables must be replaced, or the apps of the machine running the test would join the
    // list. XDG_DATA_DIRS separates its folders with colons, in order of precedence.
    test::ScopedEnv dataHome("XDG_DATA_HOME", home.toUtf8());
    test::ScopedEnv dataDirs("XDG_DATA_DIRS", (first + ":" + second).toUtf8());
    EXPECT_EQ(applicationFolders(), folders());

    const auto names = [](const QList<DesktopApp> &apps) {
        QStringList list;
        for (const DesktopApp &app : apps)
            list << app.id + "=" + app.name;
        return list;
    };
    // Five apps remain, sorted by the name shown and not by the id: "kde-kate" stands between
    // "Calculadora" and "Meu editor" because its name is "Kate".
    EXPECT_EQ(names(installedDesktopApps(applicationFolders(), QStringLiteral("pt-BR"))),
              (QStringList{QStringLiteral("browser=Árvore Browser"), QStringLiteral("org.gnome.Calculator=Calculadora"),
                           QStringLiteral("kde-kate=Kate"), QStringLiteral("texteditor=Meu editor"),
                           QStringLiteral("zeal=Zeal Docs")}));
    // The user's texteditor entry has only a plain and a pt_BR name, so pt-PT shows "My Editor".
    // The system entry's "Editor de texto" would suit the language better, but a hidden entry
    // lends nothing, not even a translation.
    EXPECT_EQ(names(installedDesktopApps(applicationFolders(), QStringLiteral("pt-PT"))),
              (QStringList{QStringLiteral("browser=Árvore Browser"), QStringLiteral("org.gnome.Calculator=Calculadora PT"),
                           QStringLiteral("kde-kate=Kate"), QStringLiteral("texteditor=My Editor"),
                           QStringLiteral("zeal=Zeal Docs")}));
    EXPECT_EQ(names(installedDesktopApps(applicationFolders(), QStringLiteral("en"))),
              (QStringList{QStringLiteral("browser=Árvore Browser"), QStringLiteral("org.gnome.Calculator=Calculator"),
                           QStringLiteral("kde-kate=Kate"), QStringLiteral("texteditor=My Editor"),
                           QStringLiteral("zeal=Zeal Docs")}));

    const auto calculator = installedDesktopApp(QStringLiteral("org.gnome.Calculator"), folders(), QStringLiteral("pt-BR"));
    ASSERT_TRUE(calculator);
    EXPECT_EQ(calculator->icon, QStringLiteral("accessories-calculator"));
    // The built-in button's app id finds its desktop counterpart.
    EXPECT_EQ(installedDesktopApp(QStringLiteral("com.apple.calculator"), folders(), QStringLiteral("pt-BR"))->name,
              QStringLiteral("Calculadora"));
    // Looking an app up by id keeps to the same rules as the list: neither a Hidden nor a
    // NoDisplay entry is found, even though their files exist.
    EXPECT_EQ(installedDesktopApp(QStringLiteral("gone"), folders(), QStringLiteral("pt-BR")), std::nullopt);
    EXPECT_EQ(installedDesktopApp(QStringLiteral("helper"), folders(), QStringLiteral("pt-BR")), std::nullopt);
    EXPECT_EQ(installedDesktopApp(QStringLiteral("../share2/applications/zeal"), folders(), QStringLiteral("pt-BR")),
              std::nullopt);
}

TEST_F(DesktopFixture, TheChooserFiltersAndAnUninstalledAppIsGoneAtTheNextLook)
{
    AppChooserModel chooser(folders(), QStringLiteral("pt-BR"));
    InstalledApps installed(folders(), QStringLiteral("pt-BR"));
    EXPECT_EQ(chooser.count(), 5);
    // The query is trimmed and compared without case, so "  CALC " finds "Calculadora".
    chooser.setQuery(QStringLiteral("  CALC "));
    ASSERT_EQ(chooser.count(), 1);
    EXPECT_EQ(chooser.appAt(0).value(QStringLiteral("appId")).toString(), QStringLiteral("org.gnome.Calculator"));
    EXPECT_EQ(chooser.data(chooser.index(0), AppChooserModel::IconSourceRole).toString(),
              QStringLiteral("image://appicon/org.gnome.Calculator"));
    // Accents are ignored too: "arvore" finds "Árvore Browser".
    chooser.setQuery(QStringLiteral("arvore"));
    EXPECT_EQ(chooser.count(), 1);
    // No name contains "kde-", so this match can only come from the id "kde-kate".
    chooser.setQuery(QStringLiteral("kde-"));
    EXPECT_EQ(chooser.appAt(0).value(QStringLiteral("name")).toString(), QStringLiteral("Kate"));
    // Clears the filter so that the count awaited further down covers the whole list again.
    chooser.setQuery(QString());

    EXPECT_TRUE(installed.isInstalled(QStringLiteral("zeal")));
    EXPECT_EQ(installed.name(QStringLiteral("zeal")), QStringLiteral("Zeal Docs"));
    QSignalSpy revisions(&installed, &InstalledApps::revisionChanged);
    QSignalSpy counts(&chooser, &AppChooserModel::countChanged);
    ASSERT_TRUE(QFile::remove(first + "/applications/zeal.desktop"));
    // Looked up again, the user's entry is gone at once and the older one of
    // the second folder shows; the folder watch tells the views to look.
    EXPECT_EQ(installed.name(QStringLiteral("zeal")), QStringLiteral("Old Zeal"));
    EXPECT_TRUE(revisions.wait(5000));
    // The first removal left the list at five, with "Old Zeal" in place of "Zeal Docs". Only now
    // that no folder holds a zeal entry can the count drop to four.
    ASSERT_TRUE(QFile::remove(second + "/applications/zeal.desktop"));
    EXPECT_FALSE(installed.isInstalled(QStringLiteral("zeal")));
    EXPECT_EQ(installed.name(QStringLiteral("zeal")), QString());
    // The chooser keeps its own list and follows the folder watch through the event loop, so its
    // count has to be waited for, while InstalledApps above answered correctly straight after the
    // removal.
    EXPECT_TRUE(test::waitUntil([&] { return chooser.count() == 4; }));
    EXPECT_TRUE(installed.isInstalled(QStringLiteral("kde-kate")));
    EXPECT_EQ(installed.name(QStringLiteral("kde-kate")), QStringLiteral("Kate"));
}

TEST_F(DesktopFixture, AnApplicationFolderMadeLaterIsWatched)
{
    const QString later = root.filePath(QStringLiteral("later/applications"));
    // Makes only the parent. The applications folder is still missing when both models are built,
    // so at first there is nothing of that name to watch.
    QDir().mkpath(root.filePath(QStringLiteral("later")));
    AppChooserModel chooser({later}, QStringLiteral("pt-BR"));
    InstalledApps installed({later}, QStringLiteral("pt-BR"));
    EXPECT_EQ(chooser.count(), 0);
    QSignalSpy revisions(&installed, &InstalledApps::revisionChanged);
    write(later + "/org.example.Late.desktop", "[Desktop Entry]\nType=Application\nName=Late\n");
    EXPECT_TRUE(revisions.wait(5000));
    EXPECT_TRUE(installed.isInstalled(QStringLiteral("org.example.Late")));
    EXPECT_TRUE(test::waitUntil([&] { return chooser.count() == 1; }));
    // From now on the folder itself is watched, and no longer its parent,
    // where other programs keep their own files.
    test::spin(std::chrono::milliseconds(200));
    // Taken after the pause above, so that late notices about the new folder and its entry are
    // already counted and cannot be mistaken for a reaction to the unrelated file written next.
    const int seen = revisions.count();
    write(root.filePath(QStringLiteral("later/other-program.dat")), "x");
    test::spin(std::chrono::milliseconds(500));
    EXPECT_EQ(revisions.count(), seen);
    ASSERT_TRUE(QFile::remove(later + "/org.example.Late.desktop"));
    // The removal must still be noticed, which shows that the silence just before came from
    // watching the right folder and not from a watch that had stopped.
    EXPECT_TRUE(test::waitUntil([&] { return revisions.count() > seen && chooser.count() == 0; }));
}

TEST_F(DesktopFixture, AppIconsComeFromTheEntrysIconFile)
{
    const QString icon = root.filePath(QStringLiteral("icon.png"));
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(icon));
    write(first + "/applications/painted.desktop", "[Desktop Entry]\nType=Application\nName=Painted\nIcon=" +
                                                       icon.toUtf8() + "\n");
    AppIconProvider provider(folders(), QStringLiteral("pt-BR"));
    QSize size;
    // The part from the question mark on is not part of the id: "painted?r=3" is looked up as
    // "painted". The source image is 32 by 32, so the reported 18 by 18 is the size after scaling.
    const QImage image = provider.requestImage(QStringLiteral("painted?r=3"), &size, QSize(18, 18));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(size, QSize(18, 18));
    EXPECT_EQ(image.pixelColor(9, 9), QColor(Qt::red));
    EXPECT_TRUE(provider.requestImage(QStringLiteral("not-installed"), &size, QSize(18, 18)).isNull());
    // Kate is installed but its entry has no Icon line, so it gives a null image just like an app
    // that is not installed.
    EXPECT_TRUE(provider.requestImage(QStringLiteral("kde-kate"), &size, QSize(18, 18)).isNull());
}

TEST(FileChooser, BrowsesFoldersAndChoosesFilesOrFolders)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("b-folder/inner")));
    QDir().mkpath(dir.filePath(QStringLiteral("A folder")));
    write(dir.filePath(QStringLiteral("zeta.txt")), "z");
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::blue);
    ASSERT_TRUE(pixel.save(dir.filePath(QStringLiteral("Alpha.png"))));
    write(dir.filePath(QStringLiteral(".hidden")), "h");

    FileChooserModel model(dir.path());
    const auto names = [&] {
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row)
            list << model.data(model.index(row), FileChooserModel::NameRole).toString();
        return list;
    };
    // Folders come before files, each group sorted by name, and the dot file is left out. The row
    // numbers used below rest on this order: 1 is "b-folder", 2 the image and 3 the text file.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("A folder"), QStringLiteral("b-folder"), QStringLiteral("Alpha.png"),
                                    QStringLiteral("zeta.txt")}));
    EXPECT_EQ(model.data(model.index(0), FileChooserModel::IconRole).toString(), QStringLiteral("folder"));
    EXPECT_EQ(model.data(model.index(2), FileChooserModel::IconRole).toString(), QStringLiteral("image"));
    EXPECT_EQ(model.data(model.index(3), FileChooserModel::IconRole).toString(), QStringLiteral("description"));
    EXPECT_FALSE(model.open(3)) << "a file is no folder";
    ASSERT_TRUE(model.open(1));
    EXPECT_EQ(model.folder(), QDir::cleanPath(dir.filePath(QStringLiteral("b-folder"))));
    EXPECT_EQ(names(), QStringList{QStringLiteral("inner")});
    EXPECT_EQ(model.pathAt(0), QDir::cleanPath(dir.filePath(QStringLiteral("b-folder/inner"))));
    // A row past the end gives an empty path.
    EXPECT_EQ(model.pathAt(5), QString());
    ASSERT_TRUE(model.goUp());
    EXPECT_EQ(model.folder(), QDir::cleanPath(dir.path()));
    // A refused folder leaves the model where it was, so the check after it expects the earlier
    // folder and not an empty one.
    EXPECT_FALSE(model.setFolder(dir.filePath(QStringLiteral("zeta.txt"))));
    EXPECT_EQ(model.folder(), QDir::cleanPath(dir.path()));

    FileChooserModel atRoot(QStringLiteral("/"));
    EXPECT_FALSE(atRoot.canGoUp());
    EXPECT_FALSE(atRoot.goUp());
    // A start folder that does not exist falls back to the root, so the model still has a folder
    // to show.
    FileChooserModel nowhere(dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(nowhere.folder(), QStringLiteral("/"));
}

TEST(KeyAccess, AsksEverySecondWhileShown)
{
    using std::chrono::milliseconds;
    auto injector = std::make_shared<FakeKeyInjector>();
    // The test keeps its own pointer to the injector that the presser uses, so flipping this flag
    // changes the next answer without telling the model.
    injector->available = false;
    FakeClock clock;
    KeyPresser presser(injector, nullptr, clock);
    KeyAccessModel model(presser, clock);
    EXPECT_FALSE(model.isAllowed());
    EXPECT_TRUE(model.subtitle().startsWith(QStringLiteral("Esta sessão não deixa")));

    // Not shown: nobody asks.
    injector->available = true;
    clock.advance(milliseconds(1300));
    EXPECT_FALSE(model.isAllowed());

    // Shown: asked at once.
    QSignalSpy changes(&model, &KeyAccessModel::allowedChanged);
    model.setActive(true);
    EXPECT_TRUE(model.isAllowed());
    EXPECT_EQ(model.subtitle(), QStringLiteral("O Brimtile pode apertar os atalhos dos seus botões."));
    // Then again every second.
    injector->available = false;
    // Stops one millisecond short of the interval: the old answer must still stand although the
    // injector already says no. The next millisecond completes the interval and brings the new
    // answer.
    clock.advance(KeyAccessModel::kPollInterval - milliseconds(1));
    EXPECT_TRUE(model.isAllowed()) << "not asked again before a second";
    clock.advance(milliseconds(1));
    EXPECT_FALSE(model.isAllowed());
    injector->available = true;
    clock.advance(KeyAccessModel::kPollInterval);
    EXPECT_TRUE(model.isAllowed());
    // One signal for each real change: to true on showing the row, to false at the first poll,
    // back to true at the second.
    EXPECT_EQ(changes.count(), 3);
    model.setActive(false);
    injector->available = false;
    clock.advance(milliseconds(1300));
    // Once hidden, the model keeps its last answer even though the injector now refuses and more
    // than a second has passed.
    EXPECT_TRUE(model.isAllowed());

    // Built on the same presser while the injector refuses, a new model does not take over the
    // true that the first one still holds.
    KeyAccessModel fresh(presser, clock);
    EXPECT_FALSE(fresh.isAllowed());
}

TEST(KeyAccess, FollowsTheDesktopsConsentAndAsksForIt)
{
    struct Step {
        RemoteKeyboard::State remote;
        const char *state;
        bool canAsk;
        const char *stateText;
        const char *subtitleStart;
    };
    auto keyboard = std::make_shared<FakeRemoteKeyboard>();
    FakeClock clock;
    KeyPresser presser(nullptr, keyboard, clock);
    KeyAccessModel model(presser, clock);
    QSignalSpy changes(&model, &KeyAccessModel::allowedChanged);
    const Step steps[] = {
        {RemoteKeyboard::State::Idle, "notAsked", true, "", "O macOS só deixa"},
        {RemoteKeyboard::State::Starting, "asking", false, "Esperando resposta…", "O desktop está perguntando"},
        {RemoteKeyboard::State::Refused, "refused", true, "Recusada", "O controle remoto foi recusado"},
        {RemoteKeyboard::State::Started, "allowed", false, "Liberada", "O Brimtile pode apertar"},
        {RemoteKeyboard::State::Unsupported, "impossible", false, "Indisponível", "Este desktop não deixa apps"},
    };
    int expectedChanges = 0;
    // The steps build on one another, since one keyboard and one model serve them all. A step
    // whose state the keyboard already has sets nothing and expects no signal. Every other step
    // expects exactly one, even from Idle to Starting, where isAllowed() stays false, because the
    // state and its texts change too.
    for (const Step &step : steps) {
        if (step.remote != keyboard->state()) {
            keyboard->setState(step.remote);
            ++expectedChanges;
        }
        // Followed at once, without the row's polling.
        EXPECT_EQ(changes.count(), expectedChanges) << step.state;
        EXPECT_EQ(model.state(), QString::fromLatin1(step.state));
        EXPECT_EQ(model.isAllowed(), step.remote == RemoteKeyboard::State::Started) << step.state;
        EXPECT_EQ(model.canAsk(), step.canAsk) << step.state;
        EXPECT_EQ(model.stateText(), QString::fromUtf8(step.stateText)) << step.state;
        EXPECT_TRUE(model.subtitle().startsWith(QString::fromUtf8(step.subtitleStart))) << step.state;
    }

    // "Pedir permissão…" makes the desktop ask where asking makes sense.
    keyboard->setState(RemoteKeyboard::State::Refused);
    model.requestAccess();
    EXPECT_EQ(keyboard->starts, 1);
    EXPECT_EQ(model.state(), QStringLiteral("asking"));
    // The state is now "asking", in which canAsk() is false, so the second request must not reach
    // the keyboard.
    model.requestAccess();
    EXPECT_EQ(keyboard->starts, 1) << "asked twice at once";
}

TEST(MonitorNow, ReadsTheInputOnceOffTheMainThread)
{
    struct Row {
        const char *name;
        bool attached;
        bool silent;
        quint16 input;
        const char *text;
        bool hasInput;
    };
    // The codes 17 and 15 have names, while 99 has none and is shown by its number. Only the low
    // byte counts: 0x0111 has the low byte 0x11, which is 17, so it reads "HDMI 1". A silent
    // monitor and a missing one end in the same text.
    const Row rows[] = {
        {"hdmi1", true, false, 17, "HDMI 1", true},
        {"displayPort1", true, false, 15, "DisplayPort 1", true},
        {"unnamed", true, false, 99, "Entrada 99", true},
        {"highByteSet", true, false, 0x0111, "HDMI 1", true},
        {"silent", true, true, 17, "O monitor não respondeu", false},
        {"noMonitor", false, false, 17, "O monitor não respondeu", false},
    };
    for (const Row &row : rows) {
        auto displays = std::make_shared<FakeDdcDisplays>();
        displays->attached = row.attached;
        displays->monitor->silent = row.silent;
        displays->monitor->input = row.input;
        // The wait function does nothing, so pauses the monitor code asks for cost the test no
        // time. The displays are set up before this point because the model's read runs on another
        // thread.
        MonitorInput monitor(displays, [](std::chrono::milliseconds) {});
        MonitorNowModel model(monitor);
        EXPECT_FALSE(model.hasAsked()) << row.name;
        EXPECT_EQ(model.text(), QStringLiteral("Perguntando ao monitor…")) << row.name;
        QSignalSpy changed(&model, &MonitorNowModel::changed);
        ASSERT_TRUE(changed.wait(5000)) << row.name;
        EXPECT_TRUE(model.hasAsked()) << row.name;
        EXPECT_EQ(model.hasInput(), row.hasInput) << row.name;
        EXPECT_EQ(model.text(), QString::fromUtf8(row.text)) << row.name;
        // Read once: no further reads come.
        const int reads = displays->monitor->reads;
        test::spin(std::chrono::milliseconds(50));
        EXPECT_EQ(displays->monitor->reads, reads) << row.name;
    }
}

TEST(MonitorNow, ARowGoneBeforeTheAnswerDropsIt)
{
    auto displays = std::make_shared<FakeDdcDisplays>();
    // Atomic because the test's thread sets it while a worker thread polls it.
    std::atomic<bool> release{false};
    // Holds the reading thread in its pause until released, so the model is certain to be gone
    // before the read can finish.
    MonitorInput monitor(displays, [&](std::chrono::milliseconds) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    auto model = std::make_unique<MonitorNowModel>(monitor);
    // Destroying the model must not wait for the read: the release comes only on the next line, so
    // a destructor that waited would hang here.
    model.reset();
    release = true;
    // The read uses the monitor and the flag, both locals of this test, so it has to finish before
    // they go out of scope.
    QThreadPool::globalInstance()->waitForDone(5000);
    test::spin(std::chrono::milliseconds(50));
    // Shows that a read really took place, so the test did not pass merely because there was no
    // answer to drop.
    EXPECT_GT(displays->monitor->reads, 0);
}

} // namespace
