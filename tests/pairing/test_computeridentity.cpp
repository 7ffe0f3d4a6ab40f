/*
 * Checks how the computer presents itself to other devices: a lasting id, a readable name, a local
 * host name, and the address and service record made from them. The id lives in the user defaults
 * and is made only when none is stored; the names come from a host-name source with fallbacks. The
 * later tests cover the Linux sides of both: names from machine-info and the kernel, and defaults
 * kept in a settings file that has to survive a full disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/fake/fakehostnames.h"
#include "platform/fake/fakeuserdefaults.h"
#include "platform/linux/linuxhostnames.h"
#include "platform/linux/settingsuserdefaults.h"
#include "pairing/computeridentity.h"
#include "support/testsupport.h"

using namespace brimtile;

namespace {

TEST(ComputerIdentity, MakesAndStoresANewIdOnce)
{
    FakeUserDefaults defaults;
    FakeHostNames names;
    names.computer = QStringLiteral("Estúdio");
    names.local = QStringLiteral("estudio");
    const ComputerIdentity first(defaults, names);
    // The id is a UUID in capital letters without braces, the same form as the ids brought over
    // from the older release.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(first.id)
                    .hasMatch())
        << first.id.toStdString();
    EXPECT_EQ(defaults.string(QStringLiteral("computerID")), first.id);
    EXPECT_EQ(first.name, QStringLiteral("Estúdio"));
    // The source gives the bare label "estudio"; the identity adds ".local".
    EXPECT_EQ(first.localHostName, QStringLiteral("estudio.local"));

    // Built from the same defaults, it finds the stored id and makes no new one. Empty defaults,
    // as below, lead to a different id.
    const ComputerIdentity second(defaults, names);
    EXPECT_EQ(second.id, first.id);

    FakeUserDefaults other;
    EXPECT_NE(ComputerIdentity(other, names).id, first.id);
}

TEST(ComputerIdentity, FallsBackWithoutNames)
{
    FakeUserDefaults defaults;
    // The stored text is taken as it is, even though "KEPT" is not a UUID.
    defaults.setString(QStringLiteral("computerID"), QStringLiteral("KEPT"));
    const FakeHostNames none;
    const ComputerIdentity identity(defaults, none);
    EXPECT_EQ(identity.id, QStringLiteral("KEPT"));
    EXPECT_EQ(identity.name, QStringLiteral("Mac"));
    EXPECT_EQ(identity.localHostName, std::nullopt);
}

TEST(ComputerIdentity, DeckAddress)
{
    struct Case {
        std::optional<QString> local;
        quint16 port;
        std::optional<QString> expected;
    };
    // Without a local name the address falls back to localhost. Ports 0 and 65535 are the ends of
    // the 16-bit range, and a space in the host makes the URL invalid, so no address is given.
    const Case cases[] = {
        {QStringLiteral("estudio.local"), 7272, QStringLiteral("http://estudio.local:7272/")},
        {std::nullopt, 7273, QStringLiteral("http://localhost:7273/")},
        {QStringLiteral("a.local"), 0, QStringLiteral("http://a.local:0/")},
        {QStringLiteral("a.local"), 65535, QStringLiteral("http://a.local:65535/")},
        {QStringLiteral("bad name.local"), 7272, std::nullopt},
    };
    for (const Case &c : cases) {
        const ComputerIdentity identity(QStringLiteral("ID"), QStringLiteral("Mac"), c.local);
        const auto url = identity.deckURL(c.port);
        EXPECT_EQ(url ? std::optional<QString>(url->toString()) : std::nullopt, c.expected)
            << c.local.value_or(QStringLiteral("(none)")).toStdString() << ":" << c.port;
    }
}

TEST(ComputerIdentity, ServiceRecordHasExactlyThreeEntries)
{
    const ComputerIdentity identity(QStringLiteral("0A1B"), QStringLiteral("Mac"), std::nullopt);
    const ComputerIdentity::TxtRecord expected = {
        {QStringLiteral("proto"), QStringLiteral("1")},
        {QStringLiteral("id"), QStringLiteral("0A1B")},
        {QStringLiteral("os"), operatingSystemName()},
    };
    // Comparing whole records also catches an extra entry, which checks of single keys would miss.
    EXPECT_EQ(identity.txtRecord(), expected);
    EXPECT_EQ(operatingSystemName(), QStringLiteral("linux"));
}

TEST(LinuxHostNames, PrettyNameFromMachineInfo)
{
    struct Case {
        const char *text;
        std::optional<QString> expected;
    };
    // Values follow shell quoting: single quotes keep the double quotes inside them, and a
    // backslash keeps the space after it. An empty value, an unclosed quote and a commented line
    // all count as no name, which lets the caller fall back.
    const Case cases[] = {
        {"PRETTY_HOSTNAME=Estudio\n", QStringLiteral("Estudio")},
        {"ICON_NAME=computer\nPRETTY_HOSTNAME=\"Ana's laptop\"\nCHASSIS=laptop\n", QStringLiteral("Ana's laptop")},
        {"PRETTY_HOSTNAME='Sala \"2\"'", QStringLiteral("Sala \"2\"")},
        {"PRETTY_HOSTNAME=Sala\\ 2", QStringLiteral("Sala 2")},
        {"PRETTY_HOSTNAME=\"Caf\xc3\xa9\"", QStringLiteral("Café")},
        {"PRETTY_HOSTNAME=\"\"", std::nullopt},
        {"PRETTY_HOSTNAME=\"unclosed", std::nullopt},
        {"# PRETTY_HOSTNAME=commented\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinuxHostNames::prettyHostNameFromMachineInfo(QByteArray(c.text)), c.expected) << c.text;
}

TEST(LinuxHostNames, FallsBackFromFileToHostName)
{
    QTemporaryDir dir;
    const QString info = dir.filePath(QStringLiteral("machine-info"));
    struct Case {
        const char *name;
        std::optional<QByteArray> machineInfo;
        std::optional<QString> host;
        std::optional<QString> computer;
        std::optional<QString> local;
    };
    // The computer name is the pretty name or else the whole host name, while the local name is
    // the first label, so "sala.example.org" gives "sala". The case without a host name passes an
    // empty string, because nothing at all would mean asking the system. "localhost" serves as a
    // computer name but not as a local one, since it points every device to itself.
    const Case cases[] = {
        {"pretty name", QByteArray("PRETTY_HOSTNAME=\"Sala de estar\"\n"), QStringLiteral("sala.example.org"),
         QStringLiteral("Sala de estar"), QStringLiteral("sala")},
        {"no file", std::nullopt, QStringLiteral("box"), QStringLiteral("box"), QStringLiteral("box")},
        {"no pretty name", QByteArray("CHASSIS=desktop\n"), QStringLiteral("box"), QStringLiteral("box"), QStringLiteral("box")},
        {"no host name", std::nullopt, QString(), std::nullopt, std::nullopt},
        {"localhost", std::nullopt, QStringLiteral("localhost"), QStringLiteral("localhost"), std::nullopt},
    };
    for (const Case &c : cases) {
        // Removes the file of the previous case, whose pretty name would otherwise hide the
        // fallback.
        QFile::remove(info);
        if (c.machineInfo)
            test::writeFile(info, *c.machineInfo);
        const LinuxHostNames names({false, info, c.host});
        EXPECT_EQ(names.computerName(), c.computer) << c.name;
        EXPECT_EQ(names.localHostName(), c.local) << c.name;
    }
}

TEST(LinuxHostNames, SystemNamesFollowTheKernelsHostName)
{
    char buffer[256] = {};
    // One byte less than the buffer, so the last zero stays and the text is terminated even when
    // the name is cut.
    ASSERT_EQ(::gethostname(buffer, sizeof buffer - 1), 0);
    const QString host = QString::fromUtf8(buffer);
    ASSERT_FALSE(host.isEmpty());
    const QString label = host.section(QLatin1Char('.'), 0, 0);
    // Applies the same localhost rule as the code under test, so the test holds on a machine that
    // has no name of its own.
    const std::optional<QString> expectedLocal =
        label == QLatin1String("localhost") ? std::nullopt : std::optional<QString>(label);

    // Without a bus and a machine-info file, both names come from the host
    // name that the system reports.
    const LinuxHostNames bare({false, QStringLiteral("/nonexistent/machine-info"), std::nullopt});
    EXPECT_EQ(bare.computerName(), host);
    EXPECT_EQ(bare.localHostName(), expectedLocal);

    // The app's backend announces the same local name and always has a
    // computer name (a pretty name, or the host name at the least).
    const auto names = makeSystemHostNames();
    EXPECT_EQ(names->localHostName(), expectedLocal);
    // The pretty name depends on the machine that runs the test, so only its form is checked:
    // present, not empty and without outer spaces.
    const auto computer = names->computerName();
    ASSERT_TRUE(computer.has_value());
    EXPECT_FALSE(computer->isEmpty());
    EXPECT_EQ(computer->trimmed(), *computer);
}

TEST(SettingsUserDefaults, KeepsTypesAcrossInstances)
{
    QTemporaryDir dir;
    // The folders config/marlo do not exist yet; storing the first value has to create them.
    const QString path = dir.filePath(QStringLiteral("config/marlo/Brimtile.conf"));
    {
        SettingsUserDefaults defaults(path);
        EXPECT_EQ(defaults.string(QStringLiteral("computerID")), std::nullopt);
        EXPECT_FALSE(defaults.boolean(QStringLiteral("computerIDFromSandbox")));
        defaults.setString(QStringLiteral("computerID"), QStringLiteral("AB-12/é"));
        defaults.setBoolean(QStringLiteral("computerIDFromSandbox"), true);
        // The text "true" is stored on purpose: in a plain settings file it looks like a flag, and
        // the reread below must still tell the two apart.
        defaults.setString(QStringLiteral("claudeCode.connected"), QStringLiteral("true"));
        defaults.setBoolean(QStringLiteral("claudeCode.dismissed"), false);
        defaults.setString(QStringLiteral("gone"), QStringLiteral("x"));
        defaults.remove(QStringLiteral("gone"));
    }
    EXPECT_FALSE(test::readFile(path).isEmpty()) << "written at once";
    // A fresh instance has nothing in memory, so its answers come from the file alone.
    const SettingsUserDefaults reread(path);
    EXPECT_EQ(reread.string(QStringLiteral("computerID")), QStringLiteral("AB-12/é"));
    EXPECT_TRUE(reread.boolean(QStringLiteral("computerIDFromSandbox")));
    EXPECT_EQ(reread.string(QStringLiteral("computerIDFromSandbox")), std::nullopt) << "a flag is not text";
    EXPECT_FALSE(reread.boolean(QStringLiteral("claudeCode.connected"))) << "a text is not a flag";
    EXPECT_EQ(reread.string(QStringLiteral("claudeCode.connected")), QStringLiteral("true"));
    EXPECT_FALSE(reread.boolean(QStringLiteral("claudeCode.dismissed")));
    EXPECT_EQ(reread.string(QStringLiteral("gone")), std::nullopt);
}

// A change that cannot be written (a full disk) leaves the file as it was,
// so the computer's id survives; the change is written with the next one.
TEST(SettingsUserDefaults, FullDiskKeepsTheFile)
{
    // A small file system of its own can be filled without touching the real disk. Where it cannot
    // be set up, the test ends without checking anything.
    const auto tmpfs = test::smallTmpfs(256);
    if (!tmpfs)
        return;
    const QString path = *tmpfs + QStringLiteral("/config/marlo/Brimtile.conf");
    SettingsUserDefaults defaults(path);
    defaults.setString(QStringLiteral("computerID"), QStringLiteral("5B1C7E0A-9D7F-4E7B-A2C4-000000000001"));
    // The bytes before the failed write are the reference; the file must match them exactly, not
    // merely still hold the id.
    const QByteArray before = test::readFile(path);
    ASSERT_FALSE(before.isEmpty());

    const QString filler = test::fillFileSystem(*tmpfs);
    defaults.setString(QStringLiteral("claudeCode.connected"), QStringLiteral("short"));
    EXPECT_EQ(test::readFile(path), before);
    // The Hidden filter also catches a half-written temporary file whose name begins with a dot.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Brimtile.conf")})
        << "nothing is left beside it";
    EXPECT_EQ(SettingsUserDefaults(path).string(QStringLiteral("computerID")),
              QStringLiteral("5B1C7E0A-9D7F-4E7B-A2C4-000000000001"));

    ASSERT_TRUE(QFile::remove(filler));
    // With space free again, storing this flag writes the whole state, including the "short" text
    // that failed before and was kept in memory.
    defaults.setBoolean(QStringLiteral("computerIDFromSandbox"), true);
    const SettingsUserDefaults reread(path);
    EXPECT_EQ(reread.string(QStringLiteral("computerID")), QStringLiteral("5B1C7E0A-9D7F-4E7B-A2C4-000000000001"));
    EXPECT_EQ(reread.string(QStringLiteral("claudeCode.connected")), QStringLiteral("short"));
    EXPECT_TRUE(reread.boolean(QStringLiteral("computerIDFromSandbox")));
}

} // namespace
