// What a dropped window gives back: pages read from files leave the
// process's resident memory without changing what the process reads, and
// pages the process changed are never given up.

#include <sys/mman.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "windowupkeep.h"

namespace brimtile {
namespace {

constexpr qsizetype kPages = 16;
constexpr qsizetype kPageSize = 4096;

// The resident kB of the mapping that starts at address, from
// /proc/self/smaps; -1 when there is none.
long residentKb(const void *address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray start = QByteArray::number(reinterpret_cast<quintptr>(address), 16) + '-';
    bool inside = false;
    // Read whole: a file of /proc tells no size.
    const QList<QByteArray> lines = smaps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(start))
            inside = true;
        else if (inside && line.startsWith("Rss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// A file of kPages pages, each filled with its own number, mapped here.
struct MappedFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("pages.bin"));
    QByteArray bytes;
    uchar *data = nullptr;

    explicit MappedFile(int protection)
    {
        for (qsizetype page = 0; page < kPages; ++page)
            bytes.append(QByteArray(kPageSize, static_cast<char>('a' + page)));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        void *mapped = ::mmap(nullptr, static_cast<size_t>(bytes.size()), protection, MAP_PRIVATE, file.handle(), 0);
        EXPECT_NE(mapped, MAP_FAILED);
        data = mapped == MAP_FAILED ? nullptr : static_cast<uchar *>(mapped);
    }
    ~MappedFile()
    {
        if (data)
            ::munmap(data, static_cast<size_t>(bytes.size()));
    }
    bool readsAsTheFile() const { return QByteArray(reinterpret_cast<const char *>(data), bytes.size()) == bytes; }
    bool isThisFile(const QString &other) const { return other == path; }
};

TEST(DropCleanFilePages, TakesReadPagesOutOfResidentMemoryAndTheyReadTheSame)
{
    MappedFile file(PROT_READ);
    ASSERT_NE(file.data, nullptr);
    ASSERT_TRUE(file.readsAsTheFile());
    ASSERT_EQ(residentKb(file.data), kPages * kPageSize / 1024);

    EXPECT_EQ(dropCleanFilePages([&](const QString &path) { return file.isThisFile(path); }), 1);
    EXPECT_EQ(residentKb(file.data), 0);
    EXPECT_TRUE(file.readsAsTheFile());
}

TEST(DropCleanFilePages, LeavesAFileMappingThisProcessChanged)
{
    // Written once, then made read-only: the changed page is the process's
    // own copy and must survive.
    MappedFile file(PROT_READ | PROT_WRITE);
    ASSERT_NE(file.data, nullptr);
    file.data[5 * kPageSize] = 'Z';
    ASSERT_EQ(::mprotect(file.data, static_cast<size_t>(file.bytes.size()), PROT_READ), 0);
    ASSERT_TRUE(file.readsAsTheFile() == false);

    EXPECT_EQ(dropCleanFilePages([&](const QString &path) { return file.isThisFile(path); }), 0);
    EXPECT_EQ(file.data[5 * kPageSize], 'Z');
    EXPECT_GT(residentKb(file.data), 0);
}

TEST(DropCleanFilePages, LeavesFilesItIsNotGiven)
{
    MappedFile file(PROT_READ);
    ASSERT_NE(file.data, nullptr);
    ASSERT_TRUE(file.readsAsTheFile());
    dropCleanFilePages([](const QString &) { return false; });
    EXPECT_EQ(residentKb(file.data), kPages * kPageSize / 1024);
}

struct LibraryCase {
    const char *name;
    const char *path;
    bool library;
};

class LibraryOrProgram : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(LibraryOrProgram, TellsSharedLibrariesFromOtherFiles)
{
    EXPECT_EQ(isLibraryOrProgram(QString::fromUtf8(GetParam().path)), GetParam().library);
}

const LibraryCase libraryCases[] = {
    {"versioned", "/usr/lib/x86_64-linux-gnu/libQt6Quick.so.6.4.2", true},
    {"plugin", "/usr/lib/x86_64-linux-gnu/qt6/qml/QtQuick/Controls/Basic/libqtquickcontrols2basicstyleplugin.so", true},
    {"font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false},
    {"cache", "/var/cache/fontconfig/d589a48862398ed80a3d6066f4f56f4c-le64.cache-8", false},
    {"soInName", "/home/someone/resolver", false},
};

INSTANTIATE_TEST_SUITE_P(Table, LibraryOrProgram, ::testing::ValuesIn(libraryCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LibraryOrProgram, CountsTheRunningProgram)
{
    EXPECT_TRUE(isLibraryOrProgram(QCoreApplication::applicationFilePath()));
}

} // namespace
} // namespace brimtile
