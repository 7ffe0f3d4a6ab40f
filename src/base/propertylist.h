#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace brimtile {

// Reads one text entry of a property list whose top-level value is a
// dictionary, in either the XML form or the binary "bplist00" form.
//
// Gives the entry's text when the bytes are a well-formed property list with a
// dictionary at the top and the key maps to a string. Anything else (unknown
// form, malformed or truncated bytes, another top-level type, a missing key,
// a value of another type) gives nothing. Never reads outside the bytes.
std::optional<QString> propertyListString(const QByteArray &bytes, const QString &key);

// The same for a file; an unreadable file gives nothing. Files larger than
// maxBytes are not read.
std::optional<QString> propertyListFileString(const QString &path, const QString &key,
                                              qint64 maxBytes = 4 * 1024 * 1024);

} // namespace brimtile
