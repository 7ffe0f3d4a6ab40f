/*
 * Tests the autostart desktop entry that LaunchAtLogin writes, from its text up to real programs
 * reading it. setEnabled writes or removes the file, and isEnabled reports the state an object
 * read when it was built or last set itself. The entry sets BRIMTILE_LOGIN_START to 1, which
 * isLoginStart looks for; small scripts stand in for the app and write the value they see to a
 * file, so a test can tell that they ran with it. Temporary folders keep the user's own autostart
 * folder out of it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "actions/launchatlogin.h"
#include "support/testsupport.h"

namespace brimtile {
namespace {

TEST(LaunchAtLogin, WritesReadsBackAndRemovesTheAutostartEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Neither folder of this path exists yet, so switching on has to create them.
    const QString folder = dir.filePath(QStringLiteral("config/autostart"));
    // The space shows the difference between the two keys below: Exec is a command line and needs
    // quotes around the path, TryExec is a plain string and takes it bare.
    const QString executable = QStringLiteral("/opt/Brim tile/bin/brimtile");
    LaunchAtLogin login(folder, executable);
    EXPECT_FALSE(login.isEnabled());
    EXPECT_FALSE(login.needsApproval());
    QSignalSpy enabledSpy(&login, &LaunchAtLogin::isEnabledChanged);
    QSignalSpy approvalSpy(&login, &LaunchAtLogin::needsApprovalChanged);

    login.setEnabled(true);
    EXPECT_TRUE(login.isEnabled());
    EXPECT_FALSE(login.needsApproval());
    EXPECT_EQ(enabledSpy.count(), 1);
    const QString entry = folder + QStringLiteral("/brimtile.desktop");
    EXPECT_EQ(login.entryPath(), entry);
    const QString text = QString::fromUtf8(test::readFile(entry));
    EXPECT_TRUE(text.startsWith(QLatin1String("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=env BRIMTILE_LOGIN_START=1 \"/opt/Brim tile/bin/brimtile\"\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nTryExec=/opt/Brim tile/bin/brimtile\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    // Also fails when the validator cannot be started, so this test needs desktop-file-validate to
    // be installed.
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0);
    // Stricter than the exit code: with the channels merged, even a warning or hint counts as a
    // failure.
    EXPECT_EQ(validate.readAll(), QByteArray());

    // A second object reads the state afresh; the first does not see its changes.
    LaunchAtLogin other(folder, executable);
    EXPECT_TRUE(other.isEnabled());
    other.setEnabled(false);
    EXPECT_FALSE(other.isEnabled());
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_TRUE(login.isEnabled());

    // Switching off what is not registered is no error; asking again repeats the request.
    login.setEnabled(false);
    EXPECT_FALSE(login.isEnabled());
    login.setEnabled(false);
    // The two signals are the switch on and the first switch off. The last request changes nothing
    // and stays silent.
    EXPECT_EQ(enabledSpy.count(), 2);
    EXPECT_EQ(approvalSpy.count(), 0);
}

TEST(LaunchAtLogin, EntryThatIsNotOursOrIsHiddenReadsAsOff)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The entry counts as ours when Exec sets the marker inside the [Desktop Entry] group. Hidden
    // and X-GNOME-Autostart-enabled can each switch it off while the file stays in place.
    const std::pair<const char *, bool> cases[] = {
        {"[Desktop Entry]\nExec=env BRIMTILE_LOGIN_START=1 /x\n", true},
        {"[Desktop Entry]\nExec=/x\n", false},
        {"[Desktop Entry]\nExec=env BRIMTILE_LOGIN_START=1 /x\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=env BRIMTILE_LOGIN_START=1 /x\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Other]\nExec=env BRIMTILE_LOGIN_START=1 /x\n", false},
    };
    for (const auto &[content, enabled] : cases) {
        test::writeFile(dir.filePath(QStringLiteral("brimtile.desktop")), content);
        // A new object for each content, because the state is read when the object is built.
        EXPECT_EQ(LaunchAtLogin(dir.path(), QStringLiteral("/x")).isEnabled(), enabled) << content;
    }
}

TEST(LaunchAtLogin, ExecLineStartsTheProgramWithTheMarkerSet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A program whose path needs quoting; it writes the marker it sees.
    const QString program = dir.filePath(QStringLiteral("a \"q\" $x `b` 50% \\ prog.sh"));
    const QString out = dir.filePath(QStringLiteral("out"));
    // arg replaces %1 with the output path; the %s is left for the script's printf.
    test::writeFile(program, QStringLiteral("#!/bin/sh\nprintf '%s' \"$BRIMTILE_LOGIN_START\" > '%1'\n").arg(out).toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    LaunchAtLogin login(dir.filePath(QStringLiteral("autostart")), program);
    login.setEnabled(true);
    ASSERT_TRUE(login.isEnabled());

    // Undo the desktop-entry escapes the way a session does, then run the command.
    QString exec;
    // TryExec does not match, as the line has to start with "Exec=".
    for (const QString &line : QString::fromUtf8(test::readFile(login.entryPath())).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Exec=")))
            exec = line.mid(5);
    }
    ASSERT_FALSE(exec.isEmpty());
    QString unescaped;
    // Pairs are taken from left to right in one pass, so a character already used is not read
    // again: "50%%" becomes "50%". Four backslashes become two, which the shell's double quotes
    // then reduce to the single one in the path.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size() && exec[i + 1] == QLatin1Char('\\')) {
            unescaped += QLatin1Char('\\');
            ++i;
        } else if (exec[i] == QLatin1Char('%') && i + 1 < exec.size() && exec[i + 1] == QLatin1Char('%')) {
            unescaped += QLatin1Char('%');
            ++i;
        } else {
            unescaped += exec[i];
        }
    }
    // The quoting rules of desktop entries are those of the shell's double quotes.
    QProcess sh;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so that a "1" in the output can only come from the entry's own env command, not from
    // the environment of the test run.
    env.remove(QStringLiteral("BRIMTILE_LOGIN_START"));
    sh.setProcessEnvironment(env);
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), unescaped});
    ASSERT_TRUE(sh.waitForFinished(10000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
    EXPECT_EQ(test::readFile(out), QByteArray("1"));
}

// The entry as the desktop's own readers take it: GLib's (GNOME's session,
// "gio launch") and systemd's autostart generator, which makes a user unit of
// each entry at login. While the program is there the entry starts it; once
// it is gone the entry is skipped instead of failing at every login.
struct ReaderCase {
    const char *name;
    const char *programName; // a path that needs quoting and escaping
    // Starts the entry, or makes its unit; whether the program was started
    // (GLib), or whether a unit was made (systemd).
    bool (*start)(const QTemporaryDir &dir, const QString &entry, const QString &marker);
    // A program name to look up in PATH or a full path; the case is skipped when it is not there.
    const char *needs;
};

bool launchWithGio(const QTemporaryDir &, const QString &entry, const QString &marker)
{
    QProcess gio;
    gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), entry});
    if (!gio.waitForFinished(10000) || gio.exitStatus() != QProcess::NormalExit || gio.exitCode() != 0)
        return false;
    // gio may return before the script has written its file, so the marker is waited for. A
    // missing marker is recorded as a failure here, while the return value only says that the
    // launch worked.
    EXPECT_TRUE(test::waitUntil([&] { return test::readFile(marker) == QByteArray("1"); })) << "the program did not see the marker";
    return true;
}

constexpr const char *kGenerator = "/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator";

// Makes the unit without starting it, so the marker plays no part here.
bool makeSystemdUnit(const QTemporaryDir &dir, const QString &entry, const QString &)
{
    const QString units = dir.filePath(QStringLiteral("units"));
    // Units of an earlier call have to go, or the second call would find the old file and report a
    // unit that was not made.
    QDir(units).removeRecursively();
    QDir().mkpath(units);
    QProcess generator;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The autostart folder is the entry's: $XDG_CONFIG_HOME/autostart.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QFileInfo(QFileInfo(entry).path()).path());
    // Points to a folder that does not exist, so the system's own autostart entries are left out.
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("none")));
    generator.setProcessEnvironment(env);
    // A systemd generator takes three output folders of different priority; one folder for all
    // three leaves a single place to look.
    generator.start(QString::fromLatin1(kGenerator), {units, units, units});
    EXPECT_TRUE(generator.waitForFinished(10000));
    EXPECT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    return QFile::exists(units + QStringLiteral("/app-brimtile@autostart.service"));
}

const ReaderCase readerCases[] = {
    {"glib", "Brim tile/a \"q\" $x `b` 50% \\ brimtile", launchWithGio, "gio"},
    // systemd reads the Exec quoting of paths with spaces and quotes, not
    // of every character that desktop entries allow.
    {"systemdGenerator", "Brim tile/\"brimtile\"", makeSystemdUnit, kGenerator},
};

class LaunchAtLoginReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(LaunchAtLoginReader, StartsTheProgramAndSkipsTheEntryOnceItIsGone)
{
    const ReaderCase &c = GetParam();
    if (QStandardPaths::findExecutable(QString::fromLatin1(c.needs)).isEmpty() && !QFileInfo(QString::fromLatin1(c.needs)).isExecutable())
        BRIMTILE_SKIP() << c.needs << " is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QString::fromUtf8(c.programName));
    const QString marker = dir.filePath(QStringLiteral("marker"));
    // The program names contain a subfolder, which must exist before the script can be written.
    QDir().mkpath(QFileInfo(program).path());
    test::writeFile(program, QStringLiteral("#!/bin/sh\nprintf '%s' \"$BRIMTILE_LOGIN_START\" > '%1'\n").arg(marker).toUtf8());
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    LaunchAtLogin login(dir.filePath(QStringLiteral("config/autostart")), program);
    login.setEnabled(true);
    ASSERT_TRUE(login.isEnabled());

    EXPECT_TRUE(c.start(dir, login.entryPath(), marker)) << test::readFile(login.entryPath()).constData();
    // Only the program goes; the entry stays, so the second start shows that the reader skips it
    // by itself.
    ASSERT_TRUE(QFile::remove(program));
    // Cleared so that the last check proves nothing ran. The result is ignored because the systemd
    // case makes no marker.
    QFile::remove(marker);
    EXPECT_FALSE(c.start(dir, login.entryPath(), marker)) << test::readFile(login.entryPath()).constData();
    EXPECT_FALSE(QFile::exists(marker));
}

INSTANTIATE_TEST_SUITE_P(Table, LaunchAtLoginReader, ::testing::ValuesIn(readerCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LaunchAtLogin, EscapesStringValues)
{
    // Only string escapes are applied: quotes, "$" and "%" pass unchanged, as they have a meaning
    // in Exec alone. Spaces become \s at the edges, where a reader could trim them, but stay as
    // they are in the middle.
    const std::pair<const char *, const char *> cases[] = {
        {"/usr/bin/brimtile", "/usr/bin/brimtile"},
        {"/opt/a b/\"c\" $d %e", "/opt/a b/\"c\" $d %e"},
        {"/opt/back\\slash", "/opt/back\\\\slash"},
        {"/opt/line\nbreak\ttab\rreturn", "/opt/line\\nbreak\\ttab\\rreturn"},
        {" /edges ", "\\s/edges\\s"},
    };
    for (const auto &[value, escaped] : cases)
        EXPECT_EQ(LaunchAtLogin::escapeString(QString::fromUtf8(value)).toStdString(), escaped) << value;
}

TEST(LaunchAtLogin, LoginStartComesFromTheEnvironment)
{
    // Null when the variable was not set, in which case it is left unset at the end; otherwise the
    // old value is put back for later tests in this process.
    const QByteArray saved = qgetenv(LaunchAtLogin::kLoginStartVariable);
    qputenv(LaunchAtLogin::kLoginStartVariable, "1");
    EXPECT_TRUE(LaunchAtLogin::isLoginStart());
    // Being set is not enough: "0" reads as a normal start.
    qputenv(LaunchAtLogin::kLoginStartVariable, "0");
    EXPECT_FALSE(LaunchAtLogin::isLoginStart());
    qunsetenv(LaunchAtLogin::kLoginStartVariable);
    EXPECT_FALSE(LaunchAtLogin::isLoginStart());
    if (!saved.isNull())
        qputenv(LaunchAtLogin::kLoginStartVariable, saved);
}

} // namespace
} // namespace brimtile
