// The Debian package as a user gets it (built with CPack from the install
// rules by the fixture test): unpacked into a temporary root, and the unpacked
// program started with a fresh home, serving the deck and its texts from the
// unpacked resources.
#include <csignal>
#include <iostream>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "shell/apptesting.h"
#include "support/testsupport.h"

using namespace brimtile;
using namespace brimtile::test;

namespace {

struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ProgramRun run(const QString &program, const QStringList &arguments, const QString &folder = QString(), int timeoutMs = 300000)
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    ProgramRun result;
    if (!process.waitForStarted(10000))
        return result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

// The package that the fixture test Package.BuildsWithCPack made.
class Package : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QStringList debs = QDir(QStringLiteral(BRIMTILE_PACKAGE_DIR)).entryList({QStringLiteral("*.deb")}, QDir::Files);
        ASSERT_EQ(debs.size(), 1) << "no package in " BRIMTILE_PACKAGE_DIR;
        s_deb = QStringLiteral(BRIMTILE_PACKAGE_DIR "/") + debs.first();
    }
    // Unpacks the package into root; the unpacked /usr.
    static QString unpackInto(const QTemporaryDir &root)
    {
        if (run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), s_deb, root.path()}).exitCode != 0)
            return {};
        return root.filePath(QStringLiteral("usr"));
    }
    static QString field(const char *name)
    {
        return QString::fromUtf8(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), s_deb, QString::fromLatin1(name)}).out)
            .trimmed();
    }

    static inline QString s_deb;
};

} // namespace

TEST_F(Package, IsNamedAfterItsVersionAndNamesWhatItNeeds)
{
    const QString version = field("Version");
    EXPECT_EQ(version.toStdString(), BRIMTILE_VERSION);
    const QString arch = QString::fromUtf8(run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).out).trimmed();
    EXPECT_EQ(QFileInfo(s_deb).fileName(), QStringLiteral("brimtile_%1_%2.deb").arg(version, arch));
    EXPECT_EQ(field("Package").toStdString(), "brimtile");

    const QStringList depends = field("Depends").split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto names = [](const QStringList &entries) {
        QStringList out;
        for (const QString &entry : entries)
            out << entry.trimmed().section(QLatin1Char(' '), 0, 0);
        return out;
    };
    const QStringList needed = names(depends);
    for (const char *program : {"jq", "curl", "libqt6core6", "libqt6quick6", "libqrencode4", "libavahi-compat-libdnssd1"})
        EXPECT_TRUE(needed.contains(QString::fromLatin1(program))) << program << " missing from " << field("Depends").toStdString();

    // What the program uses when it is there, each named on its own: no
    // group of alternatives that apt would settle by taking its first.
    QList<QStringList> recommended;
    for (const QString &group : field("Recommends").split(QLatin1Char(','), Qt::SkipEmptyParts))
        recommended << names(group.split(QLatin1Char('|')));
    for (const char *package : {"avahi-daemon", "fonts-noto-color-emoji", "qt6-wayland", "wl-clipboard", "xdg-desktop-portal"})
        EXPECT_TRUE(recommended.contains(QStringList{QString::fromLatin1(package)}))
            << package << " not recommended on its own in " << field("Recommends").toStdString();

    // A portal backend comes with its desktop: only suggested.
    for (const QStringList &group : recommended) {
        for (const QString &name : group)
            EXPECT_FALSE(name.startsWith(QLatin1String("xdg-desktop-portal-"))) << name.toStdString() << " recommended";
    }
    for (const QString &name : needed)
        EXPECT_FALSE(name.startsWith(QLatin1String("xdg-desktop-portal"))) << name.toStdString() << " depended on";
    const QStringList suggested = names(field("Suggests").split(QLatin1Char(','), Qt::SkipEmptyParts));
    for (const char *backend : {"xdg-desktop-portal-gnome", "xdg-desktop-portal-kde"})
        EXPECT_TRUE(suggested.contains(QString::fromLatin1(backend))) << backend << " not suggested in "
                                                                      << field("Suggests").toStdString();
}

TEST_F(Package, UnpackedProgramServesTheDeckAndItsTextsFromTheUnpackedResources)
{
    QTemporaryDir root;
    const QString prefix = unpackInto(root);
    ASSERT_FALSE(prefix.isEmpty());
    for (const char *file : {"bin/brimtile", "share/applications/brimtile.desktop",
                             "share/icons/hicolor/scalable/apps/brimtile.svg", "share/doc/brimtile/copyright",
                             "share/doc/brimtile/changelog.gz", "share/brimtile/web/index.html",
                             "share/brimtile/claude-code.jq", "share/brimtile/pt-BR.lproj/Localizable.json",
                             "share/brimtile/en.lproj/Localizable.json", "share/man/man1/brimtile.1.gz"})
        EXPECT_TRUE(QFileInfo::exists(prefix + QLatin1Char('/') + QLatin1String(file))) << file;

    // Marks only the unpacked copies carry: the page and one answer. The
    // deck speaks the interface's language in an English session too.
    const QString page = prefix + QStringLiteral("/share/brimtile/web/index.html");
    QByteArray html = readFile(page);
    html += "<!-- unpacked -->\n";
    writeFile(page, html);
    const QString deckTable = prefix + QStringLiteral("/share/brimtile/pt-BR.lproj/Localizable.json");
    QJsonObject words = QJsonDocument::fromJson(readFile(deckTable)).object();
    ASSERT_TRUE(words.contains(QStringLiteral("Arquivo não encontrado.")));
    words[QStringLiteral("Arquivo não encontrado.")] = QStringLiteral("Arquivo não encontrado no pacote desempacotado.");
    writeFile(deckTable, QJsonDocument(words).toJson());

    const ProgramRun version = run(prefix + QStringLiteral("/bin/brimtile"), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, QStringLiteral("brimtile %1\n").arg(field("Version")).toUtf8());

    AppUnderTest app(prefix + QStringLiteral("/bin/brimtile"));
    app.environment().remove(QStringLiteral("BRIMTILE_RESOURCES_DIR"));
    app.environment().insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    app.environment().insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    ASSERT_TRUE(app.start()) << app.errorOutput().toStdString();

    const CurlResult index = curl({app.baseURL() + QStringLiteral("/")});
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.body, html);
    const CurlResult texts = curl({app.baseURL() + QStringLiteral("/js/texts.js")});
    EXPECT_EQ(texts.status, 200);
    EXPECT_EQ(texts.body, readFile(prefix + QStringLiteral("/share/brimtile/web/js/texts.js")));

    const CurlResult missing = curl({app.baseURL() + QStringLiteral("/no-such-file.html")});
    EXPECT_EQ(missing.status, 404);
    const auto error = missing.json();
    ASSERT_TRUE(error) << missing.body.toStdString();
    EXPECT_EQ((*error)["error"].value("message", std::string()), "Arquivo não encontrado no pacote desempacotado.");

    const CurlResult info = curl({app.baseURL() + QStringLiteral("/api/v1/info")});
    const auto json = info.json();
    ASSERT_TRUE(json) << info.body.toStdString();
    EXPECT_EQ(QString::fromStdString((*json).value("version", std::string())), field("Version"));
    EXPECT_EQ(app.stop(SIGTERM), 0);
}

namespace {

// The entries of the FILES section of a gzipped manual page's source: each
// entry's path (the line after .TP) and its text, hyphens unescaped.
QMap<QString, QString> filesEntries(const QString &page)
{
    QString text = QString::fromUtf8(run(QStringLiteral("gzip"), {QStringLiteral("-dc"), page}).out);
    text.replace(QLatin1String("\\-"), QLatin1String("-"));
    const qsizetype from = text.indexOf(QLatin1String("\n.SH FILES\n"));
    if (from < 0)
        return {};
    const qsizetype to = text.indexOf(QLatin1String("\n.SH "), from + 1);
    QMap<QString, QString> entries;
    const QStringList chunks = text.mid(from, to < 0 ? -1 : to - from).split(QLatin1String("\n.TP\n"));
    for (qsizetype i = 1; i < chunks.size(); ++i) {
        const QString heading = chunks[i].section(QLatin1Char('\n'), 0, 0);
        entries.insert(heading.section(QLatin1Char(' '), 1), chunks[i].section(QLatin1Char('\n'), 1));
    }
    return entries;
}

} // namespace

// Every file that the unpacked program writes on its first start, and while
// it runs, is named in its manual page's FILES: as an entry of its own, or in
// the text of a folder's entry ("~/.local/share/Brimtile/") by the name of
// what it holds there ("actions.json", "layouts/").
TEST_F(Package, ManualPageNamesEveryFileAFirstStartWrites)
{
    QTemporaryDir root;
    const QString prefix = unpackInto(root);
    ASSERT_FALSE(prefix.isEmpty());
    const QMap<QString, QString> files = filesEntries(prefix + QStringLiteral("/share/man/man1/brimtile.1.gz"));
    ASSERT_FALSE(files.isEmpty()) << "no FILES in the manual page";

    AppUnderTest app(prefix + QStringLiteral("/bin/brimtile"));
    app.environment().remove(QStringLiteral("BRIMTILE_RESOURCES_DIR"));
    // gsettings, which the app asks for the desktop's animations, would keep
    // dconf's files in the runtime folder: dconf's, not the app's.
    app.environment().insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    // The folders the app is given, as the manual page writes them.
    const QList<QPair<QString, QString>> places = {
        {app.environment().value(QStringLiteral("XDG_CONFIG_HOME")), QStringLiteral("~/.config")},
        {app.environment().value(QStringLiteral("XDG_DATA_HOME")), QStringLiteral("~/.local/share")},
        {app.environment().value(QStringLiteral("XDG_CACHE_HOME")), QStringLiteral("~/.cache")},
        {app.environment().value(QStringLiteral("XDG_RUNTIME_DIR")), QStringLiteral("$XDG_RUNTIME_DIR")},
        {app.home(), QStringLiteral("~")},
    };
    QSet<QString> written;
    const auto collect = [&] {
        for (const auto &[folder, named] : places) {
            QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                if (!it.fileInfo().isDir())
                    written.insert(named + QLatin1Char('/') + QDir(folder).relativeFilePath(it.filePath()));
            }
        }
    };
    ASSERT_TRUE(app.start()) << app.errorOutput().toStdString();
    collect();
    EXPECT_EQ(app.stop(SIGTERM), 0);
    collect();

    const QStringList all(written.begin(), written.end());
    EXPECT_TRUE(written.contains(QStringLiteral("~/.config/marlo/Brimtile.conf"))) << all.join(QLatin1String(", ")).toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("~/.local/share/Brimtile/actions.json"))) << all.join(QLatin1String(", ")).toStdString();
    for (const QString &path : all) {
        bool named = files.contains(path);
        for (auto entry = files.begin(); !named && entry != files.end(); ++entry) {
            if (!entry.key().endsWith(QLatin1Char('/')) || !path.startsWith(entry.key()))
                continue;
            const QString below = path.mid(entry.key().size());
            const qsizetype slash = below.indexOf(QLatin1Char('/'));
            named = entry.value().contains(slash < 0 ? below : below.left(slash + 1));
        }
        EXPECT_TRUE(named) << path.toStdString() << " is written but the manual page's FILES does not name it";
    }
}

TEST_F(Package, LintianFindsNoErrorOrWarning)
{
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty())
        GTEST_SKIP() << "lintian is not installed";
    const ProgramRun report = run(lintian, {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), s_deb});
    EXPECT_EQ(report.exitCode, 0) << report.out.toStdString() << report.err.toStdString();
    for (const QByteArray &line : report.out.split('\n'))
        EXPECT_FALSE(line.startsWith("E: ") || line.startsWith("W: ")) << report.out.toStdString();
}

namespace {

// apt answering for a system on which nothing is installed yet: an empty
// package status, no record of automatic installs, no package cache written
// and no lock taken, recommends followed and suggestions not, whatever the
// machine's own apt configuration says. The package lists are the machine's.
QStringList aptOnEmptySystem(const QTemporaryDir &folder)
{
    const QString status = folder.filePath(QStringLiteral("status"));
    writeFile(status, QByteArray());
    return {QStringLiteral("-q"),
            QStringLiteral("-o"), QStringLiteral("Dir::State::status=") + status,
            QStringLiteral("-o"), QStringLiteral("Dir::State::extended_states=") + folder.filePath(QStringLiteral("extended_states")),
            QStringLiteral("-o"), QStringLiteral("Dir::Cache::pkgcache="),
            QStringLiteral("-o"), QStringLiteral("Dir::Cache::srcpkgcache="),
            QStringLiteral("-o"), QStringLiteral("Debug::NoLocking=true"),
            QStringLiteral("-o"), QStringLiteral("APT::Install-Recommends=true"),
            QStringLiteral("-o"), QStringLiteral("APT::Install-Suggests=false")};
}

// The packages that provide one of the virtual packages, from apt-cache
// showpkg's "Reverse Provides:" lines ("<package> <version>").
QSet<QString> providersOf(const QStringList &options, const QStringList &virtualPackages)
{
    const ProgramRun shown = run(QStringLiteral("apt-cache"), options + QStringList{QStringLiteral("showpkg")} + virtualPackages);
    QSet<QString> providers;
    bool inProviders = false;
    for (const QByteArray &line : shown.out.split('\n')) {
        if (line.startsWith("Reverse Provides:")) {
            inProviders = true;
            continue;
        }
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || line.startsWith("Package:") || (!line.startsWith(' ') && trimmed.endsWith(':'))) {
            inProviders = false;
            continue;
        }
        if (inProviders)
            providers.insert(QString::fromUtf8(trimmed.split(' ').first()));
    }
    return providers;
}

} // namespace

// What `apt install ./brimtile_….deb` brings into a system without a
// desktop: the programs it uses, but no desktop shell, session, window
// manager or display manager of any desktop. Judged by name and by what
// Debian's packages say they provide (x-session-manager, x-window-manager,
// x-display-manager); the number of packages is written to the test's log.
TEST_F(Package, InstallWithRecommendsOnAnEmptySystemBringsNoDesktop)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("apt-get")).isEmpty()) << "apt-get is not installed";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList options = aptOnEmptySystem(folder);

    const ProgramRun simulation
        = run(QStringLiteral("apt-get"), options + QStringList{QStringLiteral("-s"), QStringLiteral("install"), s_deb});
    ASSERT_EQ(simulation.exitCode, 0) << "apt could not resolve the package; without package lists "
                                         "(/var/lib/apt/lists) run apt-get update, as scripts/deps.sh does\n"
                                      << simulation.out.toStdString() << simulation.err.toStdString();
    QStringList installed;
    for (const QByteArray &line : simulation.out.split('\n')) {
        if (line.startsWith("Inst "))
            installed << QString::fromUtf8(line.split(' ').value(1));
    }
    std::cout << "apt install with recommends on an empty system: " << installed.size() << " packages\n";
    RecordProperty("packages", static_cast<int>(installed.size()));
    ASSERT_TRUE(installed.contains(QStringLiteral("brimtile"))) << simulation.out.toStdString();

    // The simulation followed the recommends: each of them is installed.
    for (const QString &group : field("Recommends").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool any = false;
        for (const QString &alternative : group.split(QLatin1Char('|')))
            any = any || installed.contains(alternative.trimmed().section(QLatin1Char(' '), 0, 0));
        EXPECT_TRUE(any) << group.trimmed().toStdString() << " recommended but not installed";
    }

    const QSet<QString> desktopParts = providersOf(
        options, {QStringLiteral("x-session-manager"), QStringLiteral("x-window-manager"), QStringLiteral("x-display-manager")});
    // Debian 12 has dozens of each; an empty answer means apt-cache read nothing.
    ASSERT_TRUE(desktopParts.contains(QStringLiteral("gdm3")) && desktopParts.contains(QStringLiteral("gnome-session")))
        << "apt-cache showpkg named no display or session manager";
    static const QRegularExpression byName(QStringLiteral(
        "^(gnome-shell|gnome-session.*|gdm3|mutter|plasma-.*|kwin.*|sddm|lightdm|lxdm|slim|xdm|nodm|xfce4-session|xfwm4|"
        "mate-session-manager|marco|cinnamon|cinnamon-session|muffin|budgie-desktop|lxsession|lxqt-session|openbox|"
        "sway|weston|task-.*-desktop)$"));
    QStringList desktop;
    for (const QString &package : installed) {
        if (desktopParts.contains(package) || byName.match(package).hasMatch())
            desktop << package;
    }
    EXPECT_TRUE(desktop.isEmpty()) << "a desktop comes along: " << desktop.join(QLatin1String(", ")).toStdString();
}
