#pragma once

#include <optional>

#include <QByteArray>
#include <QMap>
#include <QString>

namespace brimtile {

// One parsed HTTP/1.1 request. The connection parses everything it has
// received so far after every receive; the router gets the complete request.
struct HTTPRequest final {
    struct Parse;

    // Request line and header lines, without the blank line that ends them.
    static constexpr qsizetype maxHeaderBlock = 16384;
    // Bytes a client may send before its blank line arrives.
    static constexpr qsizetype maxBytesWithoutBlankLine = 16384;
    static constexpr qint64 maxContentLength = 262144;

    // The first word of the request line, exactly as sent.
    QString method;
    // The percent-decoded path of the target; always begins with "/".
    QString path;
    // Percent-decoded query items; an item without "=" has the empty value;
    // of repeated names the last wins; "+" stays "+".
    QMap<QString, QString> query;
    // Lower-cased names; names and values trimmed of spaces and tabs; of
    // repeated names the last line wins.
    QMap<QString, QString> headers;
    // Exactly Content-Length bytes after the header block.
    QByteArray body;

    // The value of a header, by its lower-case name.
    std::optional<QString> header(const QString &lowerCaseName) const;

    // Parses the whole receive buffer. Pure: it depends on nothing but the
    // bytes, so it can be called again on the grown buffer after each receive.
    static Parse parse(const QByteArray &buffer);
};

struct HTTPRequest::Parse final {
    enum class Outcome {
        Complete,   // request holds the request
        Incomplete, // more bytes are needed
        Invalid,    // the bytes can never form an acceptable request (400)
        TooLarge,   // a size limit is exceeded (413)
    };

    Outcome outcome = Outcome::Incomplete;
    HTTPRequest request;

    bool isComplete() const { return outcome == Outcome::Complete; }
};

// The text without the spaces and tabs around it (HTTP's optional white
// space around header values).
QString trimmedSpacesAndTabs(const QString &text);

} // namespace brimtile
