// The words the app shows on Linux: every text of the sources (C++, QML, the
// deck's JavaScript and manifest) as the translation tables turn it into
// what a user reads, and the tables themselves.
#include <algorithm>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "base/translations.h"

using namespace brimtile;

namespace {

// The folder of the source tree, handed in by the build. literalsUnder cuts this prefix and the
// slash after it from each path, which gives the relative names that kKept is written in.
const QString kSourceDir = QStringLiteral(BRIMTILE_SOURCE_DIR);

// Words that name an Apple system or its parts where the app runs on Linux.
const QRegularExpression kNotOnLinux(QStringLiteral(
    R"(\bMac\b|macOS|Homebrew|\bbrew\b|System Events|barra de menus|menu bar|Ajustes do Sistema|System Settings)"));

// Texts that keep such a word on purpose: file, text and why.
struct Kept {
    // Relative to kSourceDir, with forward slashes, exactly as literalsUnder reports it.
    QString file;
    // The whole literal after unescaping and joining, not a part of it.
    QString text;
    // Read by no check; it tells the next maintainer why the entry may stay.
    const char *reason;
};
// An entry excuses one text in one file. NameNoAppleSystemOnLinux also fails when an entry is no
// longer met in the sources, so changing or moving such a text means changing this list with it.
const QList<Kept> kKept = {
    {QStringLiteral("src/pairing/appdata.cpp"), QStringLiteral("Trazido o identificador do Mac da versão com sandbox"),
     "a log line, never shown"},
    {QStringLiteral("resources/web/js/api.js"), QStringLiteral("Mac"),
     "the deck's name for the system of the browser it runs in, where a Mac is a Mac"},
};

// File and text must both be equal, so the same word in another file is still checked.
bool isKept(const QString &file, const QString &text)
{
    return std::any_of(kKept.cbegin(), kKept.cend(), [&](const Kept &k) { return k.file == file && k.text == text; });
}

struct Literal {
    QString text;
    QString file;
    // Counted from 1, at the opening quote; for joined literals it is the line of the first one.
    int line = 0;
    // Stays empty for raw strings, so the server test below does not take them for translated
    // texts.
    QString before; // the code just before it ("tr(", "localized(QStringLiteral(")
};

// Turns a literal as written into the text it stands for, as far as the tables need it: \n becomes
// a line break, and any other escape becomes the character after the backslash, so \" gives a
// plain quote. A backslash at the very end is kept.
QString unescaped(const QString &raw)
{
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
            // Stepping onto the escaped character here uses it up. In \\n the second backslash is
            // then taken as text and the n stays an n, instead of the pair being read as a line
            // break.
            const QChar next = raw[++i];
            out += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// The string literals of a source file, comments left out. In C++ adjacent
// literals are one text, as the compiler joins them.
QList<Literal> literalsOf(const QString &file, const QString &source)
{
    // Raw strings, digit separators and the joining of neighbours apply to C++ only; QML and
    // JavaScript literals each stay a text of their own.
    const bool cpp = file.endsWith(QLatin1String(".cpp")) || file.endsWith(QLatin1String(".h"));
    QList<Literal> out;
    bool joinable = false; // only white space and comments since the last literal
    const qsizetype n = source.size();
    auto lineAt = [&](qsizetype pos) { return int(source.left(pos).count(QLatin1Char('\n'))) + 1; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = source[i];
        // Both comment branches leave joinable as it is, so a comment between two C++ literals
        // does not split their text. A // inside a literal does not get here, because the quote
        // branch below steps over the literal as a whole.
        if (source.mid(i, 2) == QLatin1String("//")) {
            const qsizetype end = source.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
            continue;
        }
        if (source.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = source.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        // The delimiter between the quote and the parenthesis has to come back at the end: for
        // R"x(três)x" the closing mark is )x" and the text is três. Nothing in it is unescaped.
        // This must come before the quote test, which would otherwise read the same literal as an
        // ordinary one.
        if (cpp && c == QLatin1Char('R') && source.mid(i, 2) == QLatin1String("R\"")) {
            const qsizetype open = source.indexOf(QLatin1Char('('), i);
            const QString closing = QLatin1Char(')') + source.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = source.indexOf(closing, open);
            out.append({source.mid(open + 1, end - open - 1), file, lineAt(i), {}});
            i = end + closing.size();
            joinable = false;
            continue;
        }
        // A quote after a digit is a C++ digit separator (60'000).
        const bool quote = c == QLatin1Char('"') || c == QLatin1Char('`')
            || (c == QLatin1Char('\'') && !(cpp && i > 0 && source[i - 1].isLetterOrNumber()));
        // C++ character literals are read here too, so that the quote inside '"' does not open a
        // string and swap text and code for the rest of the file.
        if (quote) {
            // A backslash moves two characters on, so an escaped quote does not end the literal.
            qsizetype j = i + 1;
            while (j < n && source[j] != c)
                j += source[j] == QLatin1Char('\\') ? 2 : 1;
            const QString text = unescaped(source.mid(i + 1, j - i - 1));
            // The joined text keeps the line and the preceding code of its first part. For tr("Um
            // " "dois") the text is "Um dois" and before still ends in tr(, which the server test
            // relies on.
            if (cpp && c == QLatin1Char('"') && joinable && !out.isEmpty()) {
                out.last().text += text;
            } else {
                // 48 characters are enough to hold a call such as localized(QStringLiteral( in
                // front of the quote; near the start of a file there are fewer.
                const qsizetype from = std::max<qsizetype>(0, i - 48);
                out.append({text, file, lineAt(i), source.mid(from, i - from)});
            }
            i = j + 1;
            joinable = c == QLatin1Char('"');
            continue;
        }
        // Any code between two literals, even a comma, keeps them apart: f("a", "b") gives two
        // texts.
        if (!c.isSpace())
            joinable = false;
        ++i;
    }
    return out;
}

// Reads the matching files below a folder of the source tree, subfolders included. A file that
// cannot be opened is passed over without a word, which is why the tests also ask for a minimum
// number of texts.
QList<Literal> literalsUnder(const QString &folder, const QStringList &patterns)
{
    QList<Literal> all;
    QDirIterator it(kSourceDir + QLatin1Char('/') + folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Decoded as UTF-8, so that accented texts can equal the keys of the tables.
        all += literalsOf(path.mid(kSourceDir.size() + 1), QString::fromUtf8(file.readAll()));
    }
    return all;
}

// Returns a copy, since the pointer comes from an object that ends with this function. A language
// without a table gives an empty one.
QHash<QString, QString> tableOf(const QString &language)
{
    const TranslationTables tables(kSourceDir + QStringLiteral("/resources"));
    const QHash<QString, QString> *table = tables.table(language);
    return table ? *table : QHash<QString, QString>();
}

// Both scans run once for each entry; the minimum at the end of the server test counts on there
// being two.
const QStringList kLanguages = {QStringLiteral("pt-BR"), QStringLiteral("en")};

} // namespace

TEST(ShownTexts, ReaderFindsTheTextsOfEverySourceKind)
{
    // The scan below is only as good as what it reads: a sample of each kind.
    const QList<Literal> cpp = literalsOf(QStringLiteral("a.cpp"), QStringLiteral(
        "// \"no\"\nconst auto x = 60'000; tr(\"Um \" /* c */ \"dois\"); f(QStringLiteral(R\"x(três)x\"));"));
    ASSERT_EQ(cpp.size(), 2);
    EXPECT_EQ(cpp[0].text.toStdString(), "Um dois");
    EXPECT_TRUE(cpp[0].before.endsWith(QLatin1String("tr(")));
    EXPECT_EQ(cpp[1].text.toStdString(), "três");
    const QList<Literal> qml = literalsOf(QStringLiteral("a.qml"), QStringLiteral("text: qsTr(\"Diz \\\"oi\\\"\") // 'x'\n"));
    ASSERT_EQ(qml.size(), 1);
    EXPECT_EQ(qml[0].text.toStdString(), "Diz \"oi\"");
    const QList<Literal> js = literalsOf(QStringLiteral("a.js"), QStringLiteral("a: 'um', b: (n) => `dois ${n}`,"));
    ASSERT_EQ(js.size(), 2);
    EXPECT_EQ(js[1].text.toStdString(), "dois ${n}");

    // These minimums make a moved folder or a wrong pattern fail here, instead of letting the
    // scans pass on nothing.
    EXPECT_GT(literalsUnder(QStringLiteral("src"), {QStringLiteral("*.qml")}).size(), 200);
    EXPECT_GT(literalsUnder(QStringLiteral("resources/web/js"), {QStringLiteral("texts.js")}).size(), 50);
}

TEST(ShownTexts, NameNoAppleSystemOnLinux)
{
    QList<Literal> texts = literalsUnder(QStringLiteral("src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h"),
                                                                QStringLiteral("*.qml")});
    texts += literalsUnder(QStringLiteral("resources/web"), {QStringLiteral("*.js"), QStringLiteral("*.webmanifest")});
    ASSERT_FALSE(texts.isEmpty());
    QSet<QString> keptSeen;
    for (const QString &language : kLanguages) {
        const QHash<QString, QString> table = tableOf(language);
        ASSERT_FALSE(table.isEmpty()) << language.toStdString();
        for (const Literal &literal : std::as_const(texts)) {
            if (!kNotOnLinux.match(literal.text).hasMatch())
                continue;
            if (isKept(literal.file, literal.text)) {
                // The same file:text form is looked up in the last loop.
                keptSeen.insert(literal.file + QLatin1Char(':') + literal.text);
                continue;
            }
            // A text missing from the table is checked as written. A source text may therefore
            // hold a forbidden word as long as both tables replace it with one that does not.
            const QString shown = table.value(literal.text, literal.text);
            EXPECT_FALSE(kNotOnLinux.match(shown).hasMatch())
                << literal.file.toStdString() << ":" << literal.line << " shows, in " << language.toStdString()
                << ": " << shown.toStdString();
        }
        // The table values are checked on their own as well, which reaches entries whose key no
        // scanned literal has.
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            EXPECT_FALSE(kNotOnLinux.match(it.value()).hasMatch())
                << language.toStdString() << " table: " << it.value().toStdString();
        }
    }
    for (const Kept &kept : kKept) {
        EXPECT_TRUE(keptSeen.contains(kept.file + QLatin1Char(':') + kept.text))
            << "no longer in " << kept.file.toStdString() << ", drop it from the list: " << kept.text.toStdString();
    }
}

TEST(ShownTexts, EveryServerAnswerTextIsInBothTables)
{
    // What the server and the actions it runs hand to the translator: a deck
    // user reads it in the app's language.
    static const QRegularExpression translated(
        QStringLiteral(R"((?:\btr|\blocalized|\btext)\(\s*(?:QStringLiteral\(\s*)?$)"));
    QList<Literal> texts;
    for (const char *folder : {"src/api", "src/http", "src/actions", "src/platform/linux"})
        texts += literalsUnder(QString::fromLatin1(folder), {QStringLiteral("*.cpp")});
    int found = 0;
    for (const QString &language : kLanguages) {
        const QHash<QString, QString> table = tableOf(language);
        for (const Literal &literal : std::as_const(texts)) {
            // The pattern is anchored at the end, so the call must open right before the quote:
            // tr( and localized(QStringLiteral( match, while a literal that comes second in a call
            // does not.
            if (!translated.match(literal.before).hasMatch())
                continue;
            ++found;
            EXPECT_TRUE(table.contains(literal.text))
                << literal.file.toStdString() << ":" << literal.line << " not in the " << language.toStdString()
                << " table: " << literal.text.toStdString();
        }
    }
    // Each text counts once per language, so this asks for more than 30 texts in each. Without it,
    // a renamed translator function would match nothing and the test would pass.
    EXPECT_GT(found, 2 * 30) << "the server's texts were not found";
}
