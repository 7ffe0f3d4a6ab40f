#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QString>

#include "base/jsoncoding.h"

namespace brimtile {

// One response, written to the socket in one piece by serialized().
struct HTTPResponse final {
    using Header = std::pair<QString, QString>;

    // The JSON error body: {"error":{"code":…,"message":…}}.
    struct ErrorBody final {
        struct Detail final {
            QString code;
            QString message;
        };
        Detail error;

        Json toJson() const;
    };

    int status = 200;
    // The response's own headers, written first, in this order.
    QList<Header> headers;
    QByteArray body;
    // Set only on the response that opens an event stream: the device whose
    // stream it is. Such a response has no length and keeps the connection.
    std::optional<QString> eventStreamDeviceID;

    // Status line, own headers, Content-Length and Connection (or only
    // Connection: keep-alive for an event stream), the CORS headers, a blank
    // line and the body, as one buffer.
    QByteArray serialized() const;

    static QString reason(int status);

    // 204 with no headers of its own and an empty body (the answer to OPTIONS).
    static HTTPResponse noContent();

    // An error answer: the ErrorBody JSON of code and message with the JSON
    // headers. The message is a complete sentence for the user, already
    // translated.
    static HTTPResponse error(const QString &code, const QString &message, int status);

    // A JSON answer in the app's JSON form (members in order, slashes escaped)
    // with the JSON headers. A value that cannot be encoded (a number that is
    // not finite) gives the body "{}".
    static HTTPResponse json(const Json &value, int status = 200);

    // Content-Type and Cache-Control of every JSON answer, in this order.
    static QList<Header> jsonHeaders();
    // The headers every response ends with, in this order.
    static QList<Header> corsHeaders();
};

} // namespace brimtile
