/*
 * Checks how StoredFile reads and saves a file, sets unusable content aside and retries a failed
 * save, and which permissions writeFileAtomically leaves. The cases work on real files in a
 * temporary folder, while a FakeClock that moves only when told drives the retry. Where old
 * content must survive, the order is read, then markDamaged if the content was bad, then save; it
 * is the save that moves the old bytes to a name ending in .unreadable- and a suffix.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/storedfile.h"
#include "platform/fake/fakeclock.h"
#include "support/testsupport.h"

using namespace brimtile;

TEST(StoredFile, MissingLoadedAndStorageOff)
{
    FakeClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/folder/x.json"));
    StoredFile file(path, clock);
    EXPECT_EQ(file.read().state, StoredFile::State::Missing);
    // Neither sub nor folder exists yet; the save has to create them.
    EXPECT_TRUE(file.save("[1]"));
    EXPECT_EQ(test::readFile(path), QByteArray("[1]"));
    const auto read = file.read();
    EXPECT_EQ(read.state, StoredFile::State::Loaded);
    EXPECT_EQ(read.bytes, QByteArray("[1]"));

    // Without a path storage is off: a read finds nothing and a save reports success, so callers
    // need no special case.
    StoredFile off(std::nullopt, clock);
    EXPECT_EQ(off.read().state, StoredFile::State::Missing);
    EXPECT_TRUE(off.save("x"));
}

TEST(StoredFile, DamagedFileIsKeptAsideOnceBeforeTheFirstSave)
{
    FakeClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("devices.json"));
    test::writeFile(path, "{not json");
    StoredFile file(path, clock);
    // Reading does not judge the content: broken JSON still counts as Loaded, and it is up to the
    // caller to report it with markDamaged.
    EXPECT_EQ(file.read().state, StoredFile::State::Loaded);
    file.markDamaged();
    EXPECT_TRUE(file.save("[]"));
    EXPECT_TRUE(file.save("[1]"));
    // Two saves, one set-aside copy: the second save must not put the good "[]" aside as well.
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("devices.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(test::readFile(dir.filePath(aside.first())), QByteArray("{not json"));
    EXPECT_EQ(test::readFile(path), QByteArray("[1]"));
}

TEST(StoredFile, TwoDamagedFilesInOneSecondAreBothKept)
{
    // The clock is not moved between the rounds, so both copies are made at the same time and need
    // different names.
    FakeClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("actions.json"));
    for (const QByteArray &damaged : {QByteArray("first"), QByteArray("second")}) {
        test::writeFile(path, damaged);
        StoredFile file(path, clock);
        file.read();
        file.markDamaged();
        EXPECT_TRUE(file.save("[]"));
    }
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("actions.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 2);
    QByteArrayList kept;
    for (const QString &name : aside)
        kept << test::readFile(dir.filePath(name));
    EXPECT_TRUE(kept.contains("first") && kept.contains("second"));
}

TEST(StoredFile, UnreadableFileIsNeverOverwrittenInPlace)
{
    FakeClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("feeds.json"));
    test::writeFile(path, "far too large for the limit");
    StoredFile file(path, clock);
    // The file is longer than the limit of 8 bytes. Unreadable alone is enough to have it set
    // aside, with no call to markDamaged.
    EXPECT_EQ(file.read(8).state, StoredFile::State::Unreadable);
    EXPECT_TRUE(file.save("{}"));
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("feeds.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(test::readFile(dir.filePath(aside.first())), QByteArray("far too large for the limit"));
    EXPECT_EQ(test::readFile(path), QByteArray("{}"));
}

TEST(StoredFile, FailedSaveIsKeptAndRetried)
{
    FakeClock clock;
    QTemporaryDir dir;
    // A plain file in place of the parent folder makes the save fail whatever rights the user
    // running the test has.
    const QString blocker = dir.filePath(QStringLiteral("data"));
    test::writeFile(blocker, "a file where the folder should be");
    const QString path = blocker + QStringLiteral("/settings.json");
    StoredFile file(path, clock);
    EXPECT_FALSE(file.save("{\"a\":1}"));
    EXPECT_TRUE(file.hasPendingSave());
    // A flush tries at once, but the blocker is still there, so the bytes stay pending.
    EXPECT_FALSE(file.flush());
    QFile::remove(blocker);
    // One millisecond short of the retry time nothing may be written, although the way is free by
    // now; the last millisecond triggers the save.
    clock.advance(StoredFile::kRetry - std::chrono::milliseconds(1));
    EXPECT_TRUE(file.hasPendingSave()) << "not retried before its time";
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(file.hasPendingSave());
    EXPECT_EQ(test::readFile(path), QByteArray("{\"a\":1}"));
}

TEST(StoredFile, AtomicWriteKeepsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a/feed.curl"));
    ASSERT_TRUE(writeFileAtomically(path, "token", QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const auto perms = QFileInfo(path).permissions();
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    // Group and others must have no access at all, since such a file can hold a token.
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
}
