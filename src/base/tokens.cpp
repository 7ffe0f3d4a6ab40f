/*
 * Makes random tokens from the kernel's generator, hashes text and compares secrets without an
 * early exit. The QString overloads convert to UTF-8 and pass on to the byte versions, so both
 * forms of a text give the same answer.
 */
#include "base/tokens.h"

#include <stdexcept>

#include <sys/random.h>

#include <QCryptographicHash>

namespace brimtile {

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomToken(int bytes)
{
    QByteArray buffer(bytes, Qt::Uninitialized);
    qsizetype filled = 0;
    // getrandom may deliver fewer bytes than asked, so each round continues after those already
    // filled; the uninitialized buffer is encoded only once full.
    while (filled < buffer.size()) {
        const ssize_t got = getrandom(buffer.data() + filled, static_cast<size_t>(buffer.size() - filled), 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // The kernel's generator is always there on Linux 3.17+; without
            // it no token may be made at all.
            throw std::runtime_error("no secure random source");
        }
        filled += got;
    }
    return base64Url(buffer);
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString sha256Hex(const QString &text)
{
    return sha256Hex(text.toUtf8());
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Collects every differing bit instead of stopping at the first mismatch: 'a' (0x61) against
    // 'b' (0x62) leaves 0x03, and later equal bytes cannot clear it.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return diff == 0;
}

bool constantTimeEquals(const QString &a, const QString &b)
{
    return constantTimeEquals(a.toUtf8(), b.toUtf8());
}

} // namespace brimtile
