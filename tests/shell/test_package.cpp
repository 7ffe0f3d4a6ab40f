// The Debian package as a user gets it (built with CPack from the install
// rules by the fixture test): unpacked into a temporary root, and the unpacked
// program started with a fresh home, serving the deck and its texts from the
// unpacked resources.
#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

    // What a Wayland desktop needs, and the deck's .local address: each a
    // group of alternatives.
    QList<QStringList> recommended;
    for (const QString &group : field("Recommends").split(QLatin1Char(','), Qt::SkipEmptyParts))
        recommended << names(group.split(QLatin1Char('|')));
    const QList<QStringList> wanted = {
        {QStringLiteral("avahi-daemon")},
        {QStringLiteral("qt6-wayland")},
        {QStringLiteral("xdg-desktop-portal")},
        {QStringLiteral("xdg-desktop-portal-gnome"), QStringLiteral("xdg-desktop-portal-kde")},
    };
    for (const QStringList &group : wanted)
        EXPECT_TRUE(recommended.contains(group)) << group.join(QLatin1String(" | ")).toStdString() << " not recommended in "
                                                 << field("Recommends").toStdString();
}

TEST_F(Package, UnpackedProgramServesTheDeckAndItsTextsFromTheUnpackedResources)
{
    QTemporaryDir root;
    ASSERT_EQ(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), s_deb, root.path()}).exitCode, 0);
    const QString prefix = root.filePath(QStringLiteral("usr"));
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

TEST_F(Package, LintianFindsNoErrorOrWarning)
{
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty())
        BRIMTILE_SKIP() << "lintian is not installed (Debian package lintian)";
    const ProgramRun report = run(lintian, {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), s_deb});
    EXPECT_EQ(report.exitCode, 0) << report.out.toStdString() << report.err.toStdString();
    for (const QByteArray &line : report.out.split('\n'))
        EXPECT_FALSE(line.startsWith("E: ") || line.startsWith("W: ")) << report.out.toStdString();
}
