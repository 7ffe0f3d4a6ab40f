/*
 * Checks the lookup of one text value by key in a property list, in XML and in binary form, from a
 * file or from bytes in memory. Stored fixtures cover whole documents; cut and spoiled copies
 * check that damaged data gives nullopt rather than a wrong value. Text that is present but empty
 * is a value, so it is kept apart from nullopt throughout.
 */
#include <gtest/gtest.h>

#include <optional>

#include "base/propertylist.h"
#include "support/testsupport.h"

using namespace brimtile;

namespace {

QString fixture(const QString &name)
{
    return test::testsDir() + QStringLiteral("/base/data/") + name;
}

// Has to stay above fixtureCases: globals of one file are initialised from top to bottom, and the
// table copies this string.
const QString kID = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// One document stored in two forms; stem is the part of the file name they share, as in
// prefs.xml.plist and prefs.binary.plist. The expected value is the same for both.
struct FixtureCase {
    const char *name;
    const char *stem;
    std::optional<QString> expected;
};

const FixtureCase fixtureCases[] = {
    {"Preferences", "prefs", kID},
    {"NonAsciiAfterNestedValues", "mixed", QStringLiteral("Mäc-ïd ☃")},
    {"NumberIsNotText", "number", std::nullopt},
    {"EmptyText", "empty", QString()},
    {"MissingKey", "missing", std::nullopt},
    {"TopLevelList", "toplist", std::nullopt},
};

class PropertyListFixture : public ::testing::TestWithParam<std::tuple<FixtureCase, const char *>> {};

TEST_P(PropertyListFixture, ReadsTheOneKey)
{
    const auto &[c, form] = GetParam();
    const QString path = fixture(QStringLiteral("%1.%2.plist").arg(QLatin1String(c.stem), QLatin1String(form)));
    // A missing file also reads as nullopt, so without this check the cases that expect nullopt
    // would pass with no fixture there.
    ASSERT_FALSE(test::readFile(path).isEmpty()) << path.toStdString();
    const auto value = propertyListFileString(path, QStringLiteral("computerID"));
    EXPECT_EQ(value, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PropertyListFixture,
                         ::testing::Combine(::testing::ValuesIn(fixtureCases), ::testing::Values("xml", "binary")),
                         [](const auto &info) {
                             // Gives names such as Preferences_xml. The form has to be in the
                             // name, since each case appears twice and test names must be unique.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

TEST(PropertyList, OtherKeysOfThePreferencesRead)
{
    for (const char *form : {"xml", "binary"}) {
        const QString path = fixture(QStringLiteral("prefs.%1.plist").arg(QLatin1String(form)));
        // The key holds spaces and the value ends in one, so neither may be trimmed.
        EXPECT_EQ(propertyListFileString(path, QStringLiteral("NSWindow Frame Brimtile")),
                  QStringLiteral("100 100 800 600 0 0 1440 875 "))
            << form;
        // A flag and an integer are not text.
        EXPECT_EQ(propertyListFileString(path, QStringLiteral("claudeCode.connected")), std::nullopt) << form;
        EXPECT_EQ(propertyListFileString(path, QStringLiteral("SUEnableAutomaticChecks")), std::nullopt) << form;
    }
}

TEST(PropertyList, EveryTruncationOfABinaryListIsRejected)
{
    for (const char *stem : {"prefs", "mixed"}) {
        const QByteArray whole = test::readFile(fixture(QStringLiteral("%1.binary.plist").arg(QLatin1String(stem))));
        // Shows that the uncut list does give a value; otherwise the loop below would pass for a
        // list that could never be read.
        ASSERT_TRUE(propertyListString(whole, QStringLiteral("computerID")).has_value()) << stem;
        // A binary list is read from the trailer in its last bytes, so even a cut of one byte
        // shifts each field of it.
        for (qsizetype n = 0; n < whole.size(); ++n)
            EXPECT_EQ(propertyListString(whole.left(n), QStringLiteral("computerID")), std::nullopt) << stem << " cut at " << n;
    }
}

TEST(PropertyList, EveryTruncationOfAnXmlListIsRejected)
{
    const QByteArray whole = test::readFile(fixture(QStringLiteral("prefs.xml.plist")));
    // Cutting after the closing </plist> tag leaves a whole document.
    const qsizetype end = whole.indexOf("</plist>") + qsizetype(sizeof("</plist>") - 1);
    for (qsizetype n = 0; n < end; ++n)
        EXPECT_EQ(propertyListString(whole.left(n), QStringLiteral("computerID")), std::nullopt) << "cut at " << n;
}

// A minimal binary list: { "computerID": "AB" } with one-byte offsets and
// refs, where the test then spoils one field.
QByteArray smallBinaryList()
{
    // The whole is 60 bytes: 8 of header, 17 of objects, 3 of offset table and a 32-byte trailer.
    // The spoiled cases address bytes by these positions, so a change of layout means recounting
    // them.
    QByteArray b("bplist00");
    b.append('\xd1');                           // object 0 at 8: dictionary of 1
    b.append('\x01').append('\x02');            // key ref 1, value ref 2
    b.append('\x5a').append("computerID");      // object 1 at 11: ASCII string of 10
    b.append('\x52').append("AB");              // object 2 at 22: ASCII string of 2
    const int table = b.size();                 // offset table at 25
    // Where objects 0, 1 and 2 start: 8, 11 and 22, one byte each.
    b.append('\x08').append('\x0b').append('\x16');
    // Zero bytes go in as a QByteArray with a length, since a plain C string would end at the
    // first one.
    b.append(QByteArray(6, '\0'));
    b.append('\x01').append('\x01');            // offset size, ref size
    b.append(QByteArray(7, '\0')).append('\x03'); // 3 objects
    b.append(QByteArray(8, '\0'));              // top object 0
    // The trailer's numbers are 8 bytes with the highest first, so a small value is seven zeros
    // and then itself; here that is 25.
    b.append(QByteArray(7, '\0')).append(char(table));
    return b;
}

struct SpoilCase {
    const char *name;
    int offsetFromEnd; // which byte of the list to replace, counted from its end
    char value;
};

// Counting from the end, 26 and 25 are the two size bytes, and 17, 9 and 1 the low bytes of object
// count, top object and table position. 35 and 34 are the first two table entries: 0x19 = 25
// points at the table itself. 50 is the value ref, 49 the key's marker and 38 the marker of "AB":
// 0x5e claims 14 characters where 2 remain before the table, and 0x5f says a length object
// follows, but "A" is not one.
const SpoilCase spoilCases[] = {
    {"OffsetSizeZero", 26, '\x00'},
    {"OffsetSizeNine", 26, '\x09'},
    {"RefSizeZero", 25, '\x00'},
    {"ObjectCountHuge", 17, '\x7f'},
    {"ObjectCountZero", 17, '\x00'},
    {"TopObjectOutside", 9, '\x03'},
    {"TableOutside", 1, '\x7f'},
    {"TableInHeader", 1, '\x02'},
    {"OffsetIntoTable", 35, '\x19'},
    {"OffsetPastEnd", 34, '\x7f'},
    {"ValueRefOutside", 50, '\x09'},
    {"StringLongerThanData", 38, '\x5e'},
    {"StringLengthNotAnInteger", 38, '\x5f'},
    {"KeyNotAString", 49, '\x20'},
};

class PropertyListSpoiled : public ::testing::TestWithParam<SpoilCase> {};

TEST_P(PropertyListSpoiled, GivesNothing)
{
    QByteArray bytes = smallBinaryList();
    // The unspoiled list must read first, so that the nullopt below comes from the one changed
    // byte.
    ASSERT_EQ(propertyListString(bytes, QStringLiteral("computerID")), QStringLiteral("AB"));
    // With 60 bytes, an offset of 26 gives index 34, the offset size.
    const qsizetype at = bytes.size() - GetParam().offsetFromEnd;
    ASSERT_NE(bytes[at], GetParam().value) << "the case must change a byte";
    bytes[at] = GetParam().value;
    EXPECT_EQ(propertyListString(bytes, QStringLiteral("computerID")), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Table, PropertyListSpoiled, ::testing::ValuesIn(spoilCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct TextCase {
    const char *name;
    const char *text;
    std::optional<QString> expected;
};

// Short XML texts and some that are no XML list at all. A key given twice yields its later value,
// an empty element yields empty text, and a document with two top values or without its closing
// tag yields nothing, even though the key was readable before that point.
const TextCase textCases[] = {
    {"Plain", "<plist><dict><key>computerID</key><string>x&amp;y</string></dict></plist>", QStringLiteral("x&y")},
    {"EmptyElement", "<plist><dict><key>computerID</key><string/></dict></plist>", QString()},
    {"LastOfTwoWins", "<plist><dict><key>computerID</key><string>a</string><key>computerID</key><string>b</string></dict></plist>", QStringLiteral("b")},
    {"KeyWithoutValue", "<plist><dict><key>computerID</key></dict></plist>", std::nullopt},
    {"ValueWithoutKey", "<plist><dict><string>a</string></dict></plist>", std::nullopt},
    {"Unclosed", "<plist><dict><key>computerID</key><string>a</string></dict>", std::nullopt},
    {"TwoTopValues", "<plist><dict><key>computerID</key><string>a</string></dict><dict/></plist>", std::nullopt},
    {"NotAList", "{\"computerID\":\"a\"}", std::nullopt},
    {"OldTextForm", "{ computerID = a; }", std::nullopt},
    {"NoBytes", "", std::nullopt},
    {"BinaryHeaderOnly", "bplist00", std::nullopt},
};

class PropertyListText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PropertyListText, Reads)
{
    EXPECT_EQ(propertyListString(QByteArray(GetParam().text), QStringLiteral("computerID")), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PropertyListText, ::testing::ValuesIn(textCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PropertyList, MissingFileGivesNothing)
{
    EXPECT_EQ(propertyListFileString(fixture(QStringLiteral("no-such.plist")), QStringLiteral("computerID")), std::nullopt);
    // An empty name leaves the path of the data folder itself, which must give nothing, like a
    // missing file.
    EXPECT_EQ(propertyListFileString(fixture(QString()), QStringLiteral("computerID")), std::nullopt);
}

} // namespace
