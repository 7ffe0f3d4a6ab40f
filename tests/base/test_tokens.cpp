/*
 * Checks the token helpers against fixed answers: SHA-256 in hex, random tokens, unpadded
 * base64url and the comparison of secrets. Random output has no fixed answer, so its length,
 * alphabet and lack of repeats are checked instead.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "base/tokens.h"

using namespace brimtile;

TEST(Tokens, Sha256KnownVectors)
{
    EXPECT_EQ(sha256Hex(QString()), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(sha256Hex(QStringLiteral("abc")), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(sha256Hex(QStringLiteral("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              QStringLiteral("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
    // UTF-8 bytes of the text are hashed.
    EXPECT_EQ(sha256Hex(QStringLiteral("é")), sha256Hex(QByteArray("\xC3\xA9")));
}

TEST(Tokens, RandomTokenLengthsAlphabetAndUniqueness)
{
    const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]+$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString t32 = randomToken(32);
        const QString t16 = randomToken(16);
        // The argument counts bytes, and each character carries 6 bits: 32 bytes are 256 bits and
        // need 43 characters, 16 bytes are 128 bits and need 22.
        EXPECT_EQ(t32.size(), 43);
        EXPECT_EQ(t16.size(), 22);
        EXPECT_TRUE(alphabet.match(t32).hasMatch()) << t32.toStdString();
        EXPECT_TRUE(alphabet.match(t16).hasMatch()) << t16.toStdString();
        seen.insert(t32);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(Tokens, Base64UrlHasNoPaddingAndUrlAlphabet)
{
    // The bits of these bytes split into 62, 63, 63 and 62, the two values whose characters differ
    // from plain base64.
    EXPECT_EQ(base64Url(QByteArray("\xfb\xff\xfe", 3)), QStringLiteral("-__-"));
    // One byte gives two characters; the usual two = signs are left off.
    EXPECT_EQ(base64Url(QByteArray("a")), QStringLiteral("YQ"));
}

TEST(Tokens, ConstantTimeEquals)
{
    EXPECT_TRUE(constantTimeEquals(QString(), QString()));
    EXPECT_TRUE(constantTimeEquals(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_FALSE(constantTimeEquals(QStringLiteral("abc"), QStringLiteral("abd")));
    // A common beginning is not enough when the lengths differ.
    EXPECT_FALSE(constantTimeEquals(QStringLiteral("abc"), QStringLiteral("abcd")));
    EXPECT_FALSE(constantTimeEquals(QStringLiteral("é"), QStringLiteral("e")));
}
