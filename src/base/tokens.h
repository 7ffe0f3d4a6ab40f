#pragma once

#include <QByteArray>
#include <QString>

namespace brimtile {

// n bytes from the system's secure random source, as unpadded base64url text:
// 16 bytes give 22 characters, 32 bytes give 43.
QString randomToken(int bytes);

// SHA-256 of the text's UTF-8 bytes as 64 lowercase hexadecimal digits.
QString sha256Hex(const QString &text);
QString sha256Hex(const QByteArray &bytes);

// Compares the UTF-8 bytes of two texts in time that depends only on their
// length: false at once when the lengths differ.
bool constantTimeEquals(const QString &a, const QString &b);
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// Unpadded base64url of raw bytes.
QString base64Url(const QByteArray &bytes);

} // namespace brimtile
