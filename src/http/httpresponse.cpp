/*
 * Builds HTTP answers and turns them into wire bytes. The JSON factories meet in jsonResponse(),
 * which sets status and headers and checks the value before encoding it; error() first wraps its
 * code and message through ErrorBody. serialized() then lays out the whole answer, taking its
 * framing from eventStreamDeviceID and passing header text through one filter.
 */
#include "http/httpresponse.h"

#include <cmath>

#include <QLoggingCategory>

namespace brimtile {

namespace {

Q_LOGGING_CATEGORY(lcHttp, "marlo.brimtile.http")

// Header names and values are written as they are, except that a CR, LF or
// NUL never reaches the wire: it could end the header early.
void appendHeaderText(QByteArray &out, const QString &text)
{
    // The filter runs on the UTF-8 bytes, which is enough: bytes of a multi-byte character are
    // 0x80 or above, so none can be mistaken for CR, LF or NUL.
    const QByteArray bytes = text.toUtf8();
    for (const char c : bytes)
        out.append(c == '\r' || c == '\n' || c == '\0' ? ' ' : c);
}

void appendHeader(QByteArray &out, const QString &name, const QString &value)
{
    appendHeaderText(out, name);
    out.append(": ");
    appendHeaderText(out, value);
    out.append("\r\n");
}

// JSON has no spelling for NaN or infinity, so they must be found before encoding. The search is
// depth-first and stops at the first hit: {"a":[1,NaN]} goes object, array, NaN and gives true.
bool hasNonFiniteNumber(const Json &value)
{
    if (value.is_number_float())
        return !std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto &element : value) {
            if (hasNonFiniteNumber(element))
                return true;
        }
    }
    return false;
}

HTTPResponse jsonResponse(const Json &value, int status)
{
    HTTPResponse response;
    response.status = status;
    response.headers = HTTPResponse::jsonHeaders();
    // One bad number replaces the whole body, not just its member; status and headers stay, so a
    // 200 is still sent as 200.
    if (hasNonFiniteNumber(value)) {
        qCWarning(lcHttp) << "A JSON answer held a number that is not finite; sending {} with status" << status;
        response.body = QByteArrayLiteral("{}");
    } else {
        response.body = encodeJsonBytes(value);
    }
    return response;
}

} // namespace

Json HTTPResponse::ErrorBody::toJson() const
{
    Json detail = Json::object();
    detail["code"] = error.code.toStdString();
    detail["message"] = error.message.toStdString();
    Json body = Json::object();
    body["error"] = std::move(detail);
    return body;
}

QString HTTPResponse::reason(int status)
{
    switch (status) {
    case 200:
        return QStringLiteral("OK");
    case 202:
        return QStringLiteral("Accepted");
    case 204:
        return QStringLiteral("No Content");
    case 400:
        return QStringLiteral("Bad Request");
    case 401:
        return QStringLiteral("Unauthorized");
    case 403:
        return QStringLiteral("Forbidden");
    case 404:
        return QStringLiteral("Not Found");
    case 413:
        return QStringLiteral("Content Too Large");
    case 429:
        return QStringLiteral("Too Many Requests");
    case 503:
        return QStringLiteral("Service Unavailable");
    default:
        // 500 has no case of its own and gets its text here, as does an unlisted 502; an unlisted
        // 418 reads "Error".
        return status >= 500 ? QStringLiteral("Internal Server Error") : QStringLiteral("Error");
    }
}

QList<HTTPResponse::Header> HTTPResponse::jsonHeaders()
{
    return {
        {QStringLiteral("Content-Type"), QStringLiteral("application/json; charset=utf-8")},
        {QStringLiteral("Cache-Control"), QStringLiteral("no-store")},
    };
}

QList<HTTPResponse::Header> HTTPResponse::corsHeaders()
{
    return {
        {QStringLiteral("Access-Control-Allow-Origin"), QStringLiteral("*")},
        {QStringLiteral("Access-Control-Allow-Methods"), QStringLiteral("GET, POST, PUT, DELETE, OPTIONS")},
        {QStringLiteral("Access-Control-Allow-Headers"), QStringLiteral("Authorization, Content-Type")},
    };
}

QByteArray HTTPResponse::serialized() const
{
    QByteArray out;
    out.reserve(256 + body.size());
    out.append("HTTP/1.1 ");
    out.append(QByteArray::number(status));
    out.append(' ');
    appendHeaderText(out, reason(status));
    out.append("\r\n");
    // These are written without a check for repeats, so they must not hold Content-Length,
    // Connection or a CORS header, which are added below.
    for (const Header &h : headers)
        appendHeader(out, h.first, h.second);
    // Whether the ID is set decides, not its text. A stream's end is not known in advance, so no
    // length can be announced.
    if (eventStreamDeviceID) {
        appendHeader(out, QStringLiteral("Connection"), QStringLiteral("keep-alive"));
    } else {
        // The size counts bytes, not characters, as the client needs to find the end of the body.
        appendHeader(out, QStringLiteral("Content-Length"), QString::number(body.size()));
        appendHeader(out, QStringLiteral("Connection"), QStringLiteral("close"));
    }
    for (const Header &h : corsHeaders())
        appendHeader(out, h.first, h.second);
    out.append("\r\n");
    out.append(body);
    return out;
}

HTTPResponse HTTPResponse::noContent()
{
    HTTPResponse response;
    response.status = 204;
    return response;
}

HTTPResponse HTTPResponse::error(const QString &code, const QString &message, int status)
{
    return jsonResponse(ErrorBody{{code, message}}.toJson(), status);
}

HTTPResponse HTTPResponse::json(const Json &value, int status)
{
    return jsonResponse(value, status);
}

} // namespace brimtile
