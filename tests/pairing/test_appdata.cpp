/*
 * Checks how the data of an older sandboxed release, its computer id and its files, is brought
 * into the current data folder. The id is copied from a preferences file into the user defaults,
 * guarded by a flag; the files are copied to a staging folder and then moved into place, and only
 * when the data folder holds none of the known items. A failure on the way must undo the partial
 * work, leave the old container untouched and turn storage off for that launch. Each test builds
 * its own home in a temporary folder, and file operations can be replaced to fail at a chosen
 * step.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/fake/fakeuserdefaults.h"
#include "pairing/appdata.h"
#include "support/testsupport.h"

using namespace brimtile;

namespace {

// The real file system, with one chosen call failing.
class FailingOps final : public AppData::FileOps {
public:
    enum class Op { CreateFolder, Copy, Move };
    FailingOps(Op op, int failingCall)
        : m_op(op)
        , m_failingCall(failingCall)
    {
    }

    // Looking up and removing always go to the real file system, so the rollback after an injected
    // failure can do its work.
    bool exists(const QString &path) override { return real().exists(path); }
    Status createFolder(const QString &path) override
    {
        return failing(Op::CreateFolder) ? injected() : real().createFolder(path);
    }
    Status copyItem(const QString &from, const QString &to) override
    {
        return failing(Op::Copy) ? injected() : real().copyItem(from, to);
    }
    Status moveItem(const QString &from, const QString &to) override
    {
        return failing(Op::Move) ? injected() : real().moveItem(from, to);
    }
    Status removeItem(const QString &path) override { return real().removeItem(path); }

private:
    AppData::FileOps &real() { return m_real; }
    // The message is fixed because the failure test expects it at the end of the logged line.
    static Status injected() { return Error{Error::Kind::Io, QStringLiteral("injected failure")}; }
    // True when this is the call that must fail.
    bool failing(Op op) { return op == m_op && ++m_calls == m_failingCall; }
    AppData::LocalFileOps m_real;
    Op m_op;
    int m_failingCall;
    // Counts calls of the chosen operation only, since failing() stops before the increment for
    // the others. With Copy and 3, two copies succeed, the third fails and a fourth would succeed
    // again, however many folders were created in between.
    int m_calls = 0;
};

// A home folder with an optional container of the older release.
class Migration : public ::testing::Test {
protected:
    QString home() const { return m_dir.path() + QStringLiteral("/home"); }
    QString data() const { return home() + QStringLiteral("/.local/share/Brimtile"); }
    QString library() const { return home() + QStringLiteral("/Library/Containers/marlo.brimtile/Data/Library"); }
    QString oldData() const { return library() + QStringLiteral("/Application Support"); }

    // A failed ASSERT leaves only this helper, not the test that called it. The check on the bytes
    // makes a missing fixture show up here and not as a puzzling missing id later.
    void writePreferences(const QString &form)
    {
        const QByteArray bytes = test::readFile(test::testsDir() + QStringLiteral("/base/data/prefs.%1.plist").arg(form));
        ASSERT_FALSE(bytes.isEmpty());
        test::writeFile(library() + QStringLiteral("/Preferences/marlo.brimtile.plist"), bytes);
    }

    // The name may hold folders, as in "layouts/one.json". Each file contains its own name, so a
    // check of the contents also catches files that were swapped.
    void writeOld(const QString &name) { test::writeFile(oldData() + QLatin1Char('/') + name, "old " + name.toUtf8()); }

    // Staging folders lie beside the data folder and begin with a dot, hence the search in the
    // parent and the Hidden filter.
    QStringList stagingLeftovers() const
    {
        return QDir(QFileInfo(data()).absolutePath()).entryList({QStringLiteral(".Brimtile-trazendo-*")}, QDir::AllEntries | QDir::Hidden);
    }

    // A missing folder and an empty one both give an empty list, so tests that need to tell them
    // apart ask QFileInfo.
    QStringList dataEntries() const { return QDir(data()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    QTemporaryDir m_dir;
    FakeUserDefaults m_defaults;
    AppData::LocalFileOps m_localOps;
};

// The id stored in the xml and binary preferences fixtures.
const QString kOldID = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

TEST_F(Migration, PathsFollowTheHomeFolder)
{
    AppData app(home(), data());
    EXPECT_EQ(app.sandboxLibraryURL(), library());
    EXPECT_EQ(app.sandboxPreferencesURL(), library() + QStringLiteral("/Preferences/marlo.brimtile.plist"));
    EXPECT_EQ(app.sandboxDataURL(), oldData());
    EXPECT_EQ(app.folderURL(), data());
    EXPECT_EQ(app.fileURL(QStringLiteral("devices.json")), data() + QStringLiteral("/devices.json"));
    EXPECT_FALSE(QFileInfo::exists(data())) << "asking for a location creates nothing";

    // Without a data folder every location is empty, and disabling storage later gives callers the
    // same answer. They need to handle just one case: no path.
    AppData none(home(), std::nullopt);
    EXPECT_EQ(none.folderURL(), std::nullopt);
    EXPECT_EQ(none.fileURL(QStringLiteral("devices.json")), std::nullopt);

    app.disableStorage();
    EXPECT_TRUE(app.storageDisabled());
    EXPECT_EQ(app.folderURL(), std::nullopt);
    EXPECT_EQ(app.fileURL(QStringLiteral("layouts")), std::nullopt);
}

TEST_F(Migration, FirstLaunchWithoutContainerDoesNothing)
{
    // Collects the messages of this logging category, so that an empty list proves a silent run.
    const test::CategoryLog log("marlo.brimtile.dados");
    AppData app(home(), data());
    app.migrateFromSandbox(m_defaults);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m_defaults.values.empty());
    EXPECT_FALSE(app.storageDisabled());
    EXPECT_FALSE(QFileInfo::exists(data()));
}

// TEST_P needs a fixture that carries a parameter. Migration is a plain fixture, so the parameter
// interface is added beside it.
class MigrationByForm : public Migration, public ::testing::WithParamInterface<const char *> {};

TEST_P(MigrationByForm, CopiesTheIdAndTheFilesOnceAndLeavesTheContainer)
{
    writePreferences(QLatin1String(GetParam()));
    writeOld(QStringLiteral("devices.json"));
    writeOld(QStringLiteral("actions.json"));
    {
        // Lives in its own block so that it is gone before the second launch, which collects its
        // messages afresh.
        const test::CategoryLog log("marlo.brimtile.dados");
        AppData app(home(), data());
        app.migrateFromSandbox(m_defaults);
        // The id comes before the files. The files are named in the order of the migration's list:
        // devices.json was written first here, yet actions.json leads.
        EXPECT_EQ(log.lines(), (QStringList{
                                 QStringLiteral("info: Trazido o identificador do Mac da versão com sandbox"),
                                 QStringLiteral("info: Trazidos da versão com sandbox: actions.json, devices.json"),
                             }));
        EXPECT_FALSE(app.storageDisabled());
    }
    EXPECT_EQ(m_defaults.string(QStringLiteral("computerID")), kOldID);
    EXPECT_TRUE(m_defaults.boolean(QStringLiteral("computerIDFromSandbox")));
    for (const QString &name : QStringList{QStringLiteral("actions.json"), QStringLiteral("devices.json")}) {
        EXPECT_EQ(test::readFile(data() + QLatin1Char('/') + name), "old " + name.toUtf8());
        EXPECT_EQ(test::readFile(oldData() + QLatin1Char('/') + name), "old " + name.toUtf8()) << "the container keeps it";
    }
    EXPECT_EQ(dataEntries().size(), 2);
    EXPECT_TRUE(stagingLeftovers().isEmpty());

    // Second launch: the user's own id meanwhile, and a new file in the
    // container: the flag stops the id, the present files stop the move.
    m_defaults.setString(QStringLiteral("computerID"), QStringLiteral("NEWER"));
    // This name is not in the data folder yet, so a move that went ahead would leave a visible
    // trace.
    writeOld(QStringLiteral("feeds.json"));
    const test::CategoryLog log("marlo.brimtile.dados");
    AppData again(home(), data());
    again.migrateFromSandbox(m_defaults);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_defaults.string(QStringLiteral("computerID")), QStringLiteral("NEWER"));
    // Asked directly, the move gives its reason: the known files already present stop it as a
    // whole, and feeds.json is not added to them.
    EXPECT_EQ(AppData::moveItems(oldData(), data(), m_localOps), AppData::MoveOutcome::alreadyThere());
    EXPECT_FALSE(QFileInfo::exists(data() + QStringLiteral("/feeds.json")));
}

// The parameter selects prefs.xml.plist or prefs.binary.plist and also becomes part of the test
// name, where only letters, digits and underscores are allowed.
INSTANTIATE_TEST_SUITE_P(Forms, MigrationByForm, ::testing::Values("xml", "binary"),
                         [](const auto &info) { return std::string(info.param); });

TEST_F(Migration, IdIsNotCopiedFromUnusablePreferences)
{
    struct Case {
        const char *name;
        std::optional<QString> fixture; // nothing: no file at all
    };
    const Case cases[] = {
        {"no file", std::nullopt},
        {"empty id", QStringLiteral("empty.binary.plist")},
        {"number id", QStringLiteral("number.xml.plist")},
        {"no key", QStringLiteral("missing.binary.plist")},
        {"list", QStringLiteral("toplist.xml.plist")},
    };
    const QString prefs = library() + QStringLiteral("/Preferences/marlo.brimtile.plist");
    for (const Case &c : cases) {
        // Clears what the previous case wrote, so a case without a fixture really runs without a
        // file.
        QFile::remove(prefs);
        if (c.fixture)
            test::writeFile(prefs, test::readFile(test::testsDir() + QStringLiteral("/base/data/") + *c.fixture));
        FakeUserDefaults defaults;
        const test::CategoryLog log("marlo.brimtile.dados");
        EXPECT_FALSE(AppData::migrateComputerID(prefs, defaults)) << c.name;
        AppData(home(), data()).migrateFromSandbox(defaults);
        // Empty means that not even the computerIDFromSandbox flag was set. An unusable file
        // therefore does not use up the one copy, and a later launch can still take the id.
        EXPECT_TRUE(defaults.values.empty()) << c.name;
        EXPECT_TRUE(log.lines().isEmpty()) << c.name;
    }
}

TEST_F(Migration, DataFolderWithSettingsOnlyGetsNothing)
{
    writeOld(QStringLiteral("actions.json"));
    writeOld(QStringLiteral("devices.json"));
    // One known item is enough to make the data folder count as in use. Neither old file is
    // brought in, so old and new data never mix.
    test::writeFile(data() + QStringLiteral("/settings.json"), "{}");
    const test::CategoryLog log("marlo.brimtile.dados");
    AppData app(home(), data());
    app.migrateFromSandbox(m_defaults);
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(dataEntries(), QStringList{QStringLiteral("settings.json")});
    EXPECT_EQ(AppData::moveItems(oldData(), data(), m_localOps), AppData::MoveOutcome::alreadyThere());
}

TEST_F(Migration, MovesFoldersWholeAndInListOrder)
{
    writeOld(QStringLiteral("layouts/one.json"));
    writeOld(QStringLiteral("layouts/deeper/two.json"));
    writeOld(QStringLiteral("settings.json"));
    writeOld(QStringLiteral("feeds.json"));
    writeOld(QStringLiteral("unrelated.txt"));
    const auto outcome = AppData::moveItems(oldData(), data(), m_localOps);
    // The result follows the migration's own list, not the order of writing. The layouts folder
    // counts as one item with its nested files, and unrelated.txt is not on the list and stays
    // behind.
    EXPECT_EQ(outcome, AppData::MoveOutcome::moved({QStringLiteral("feeds.json"), QStringLiteral("settings.json"), QStringLiteral("layouts")}));
    EXPECT_EQ(test::readFile(data() + QStringLiteral("/layouts/deeper/two.json")), QByteArray("old layouts/deeper/two.json"));
    EXPECT_FALSE(QFileInfo::exists(data() + QStringLiteral("/unrelated.txt")));
    EXPECT_TRUE(stagingLeftovers().isEmpty());
    // A source folder that does not exist is no failure: there is nothing to bring.
    EXPECT_EQ(AppData::moveItems(oldData() + QStringLiteral("-none"), data() + QStringLiteral("-other"), m_localOps),
              AppData::MoveOutcome::nothing());
}

struct FailureCase {
    const char *name;
    FailingOps::Op op;
    // Counted from 1, among the calls of op only.
    int call;
};

// The rows follow the stages of one migration of four items: create the staging folder, copy four
// times, create the target, move four times. Failing the second move leaves one item already in
// the target, and failing the fourth leaves three, so these rows test the undoing of finished
// moves.
const FailureCase failureCases[] = {
    {"CreatingStaging", FailingOps::Op::CreateFolder, 1},
    {"CopyingTheThirdItem", FailingOps::Op::Copy, 3},
    {"CreatingTheTarget", FailingOps::Op::CreateFolder, 2},
    {"MovingTheSecondItem", FailingOps::Op::Move, 2},
    {"MovingTheLastItem", FailingOps::Op::Move, 4},
};

class MigrationFailure : public Migration, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MigrationFailure, RollsBackAndTurnsStorageOff)
{
    // Four names give four items, because layouts/a.json travels as the folder layouts. The call
    // numbers in the table depend on this count.
    const QStringList names = {QStringLiteral("actions.json"), QStringLiteral("devices.json"), QStringLiteral("feeds.json"),
                               QStringLiteral("layouts/a.json")};
    for (const QString &name : names)
        writeOld(name);
    FailingOps ops(GetParam().op, GetParam().call);
    const test::CategoryLog log("marlo.brimtile.dados");
    AppData app(home(), data(), ops);
    app.migrateFromSandbox(m_defaults);

    EXPECT_TRUE(app.storageDisabled());
    EXPECT_EQ(app.folderURL(), std::nullopt);
    // No preferences file is written here, so the id adds no message and the failure is the only
    // line.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first(), QStringLiteral("critical: Não deu para trazer os dados da versão com sandbox: injected failure"));
    // Any item left here would make the next launch take the folder for one in use and skip the
    // rest of the old data.
    EXPECT_TRUE(dataEntries().isEmpty()) << dataEntries().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(stagingLeftovers().isEmpty());
    for (const QString &name : names)
        EXPECT_EQ(test::readFile(oldData() + QLatin1Char('/') + name), "old " + name.toUtf8()) << "source untouched";

    // The next launch tries the same items again, and can succeed.
    AppData next(home(), data());
    next.migrateFromSandbox(m_defaults);
    EXPECT_FALSE(next.storageDisabled());
    // The three files and the layouts folder; a.json inside it is not counted.
    EXPECT_EQ(dataEntries().size(), 4);
}

INSTANTIATE_TEST_SUITE_P(Table, MigrationFailure, ::testing::ValuesIn(failureCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
