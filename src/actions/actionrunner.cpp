/*
 * Carries out one button action at a time: run() wraps the completion, picks the step for the
 * action's kind and hands it to a desktop service, a shared part or the network manager. A step
 * first checks its data and whether the service exists, and answers at once with a failure if
 * either is wanting. Otherwise the service's callback turns the outcome into a Result, where an
 * empty one means success. The callbacks arrive later and hold copies of the completion, so
 * guarded() makes those copies share one state that fires once and falls silent when the runner is
 * destroyed.
 */
#include "actions/actionrunner.h"

#include <memory>

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include "base/translations.h"

namespace brimtile {

Q_LOGGING_CATEGORY(lcRunner, "marlo.brimtile.runner")

namespace {

QString localized(const char *text)
{
    // The accented literals are UTF-8, so reading them as Latin-1 would garble the text and no
    // translation would be found for it.
    return Translations::localized(QString::fromUtf8(text));
}

// Wraps a completion so that it runs at most once, and not at all once the
// runner is gone.
ActionDone guarded(QObject *owner, ActionDone done)
{
    // The state is shared because std::function copies its target: every copy of the returned
    // lambda must see that the completion has already been used.
    auto shared = std::make_shared<ActionDone>(std::move(done));
    QPointer<QObject> guard(owner);
    return [guard, shared](ActionResult result) {
        if (!guard || !*shared)
            return;
        // Emptied before the call, so a completion that re-enters or destroys the runner cannot
        // run again. The explicit nullptr is needed because a moved-from std::function is not sure
        // to be empty.
        ActionDone fn = std::move(*shared);
        *shared = nullptr;
        fn(std::move(result));
    };
}

} // namespace

QString ActionRunner::appNotInstalledMessage() { return localized("Este app não está instalado no Mac."); }
QString ActionRunner::invalidLinkMessage() { return localized("O link desta ação é inválido."); }
QString ActionRunner::noAppForLinkMessage() { return localized("Nenhum app deste Mac abre este link."); }
QString ActionRunner::copyFailedMessage() { return localized("Não foi possível copiar o texto neste computador."); }
QString ActionRunner::copyNotOnThisDesktopMessage()
{
    return localized(
        "Este desktop não deixa um app em segundo plano copiar texto para os outros apps, então o texto não foi copiado.");
}
QString ActionRunner::copyNeedsProgramMessage()
{
    return localized("Para copiar texto neste desktop, o Brimtile precisa do programa wl-copy (pacote wl-clipboard).");
}
QString ActionRunner::invalidWebhookMessage() { return localized("O endereço desta ação é inválido."); }
QString ActionRunner::webhookUnreachableMessage() { return localized("Não foi possível falar com o endereço desta ação."); }
QString ActionRunner::fileGoneMessage() { return localized("Este arquivo ou pasta não está mais no Mac."); }
QString ActionRunner::unknownMediaMessage() { return localized("Esta ação de mídia não existe."); }
QString ActionRunner::unknownPowerMessage() { return localized("Esta ação não existe."); }

QString ActionRunner::webhookStatusMessage(int status)
{
    // The placeholder is part of the text that is looked up, so the number goes in after
    // translation: 404 gives "O endereço respondeu com o erro 404." in Portuguese.
    return localized("O endereço respondeu com o erro %lld.").replace(QStringLiteral("%lld"), QString::number(status));
}

QString ActionRunner::keepAwakeRefusedMessage()
{
    // The quoted name is looked up by itself, with the same Portuguese text as the keep-awake
    // button's built-in label, so both follow one translation.
    return localized("O Mac não deixou mudar o ") + QStringLiteral("“") + localized("Manter acordado") + QStringLiteral("”.");
}

// m_media and m_power are built from m_parts, so m_parts must stay declared before them: members
// are initialised in declaration order, not in the order of this list. The network manager is a
// child of the runner and goes with it.
ActionRunner::ActionRunner(Parts parts, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
    , m_network(new QNetworkAccessManager(this))
    , m_media(m_parts.desktop.players, m_parts.desktop.keys, m_parts.desktop.audio)
    , m_power(new PowerPerformer(m_parts.desktop.power, clock, this))
{
}

ActionRunner::~ActionRunner() = default;

void ActionRunner::run(const Action::Kind &kind, Done done)
{
    // Only the kind and the outcome are logged: the data may hold secrets
    // (a webhook address with a token, copied text).
    done = guarded(this, [caseName = kind.caseName(), done = std::move(done)](Result result) {
        if (result)
            qCInfo(lcRunner) << caseName << (result->kind == Failure::Kind::Unavailable ? "unavailable:" : "failed:")
                             << result->message;
        done(std::move(result));
    });
    // Each case hands done on and returns, because a moved-from completion must not be called
    // again. There is no default label, so compilers can warn when a new kind is not handled.
    switch (kind.kind()) {
    case Action::Kind::Case::openApp:
        openApp(kind.get<Action::Kind::OpenApp>()->bundleID, std::move(done));
        return;
    case Action::Kind::Case::openURL:
        openURL(kind.get<Action::Kind::OpenURL>()->url, std::move(done));
        return;
    case Action::Kind::Case::copyText:
        copyText(kind.get<Action::Kind::CopyText>()->text, std::move(done));
        return;
    case Action::Kind::Case::webhook: {
        const auto *webhook = kind.get<Action::Kind::Webhook>();
        callWebhook(webhook->url, webhook->method, webhook->body, std::move(done));
        return;
    }
    case Action::Kind::Case::openFile:
        openFile(kind.get<Action::Kind::OpenFile>()->bookmark, std::move(done));
        return;
    case Action::Kind::Case::keepAwake:
        toggleKeepAwake(std::move(done));
        return;
    case Action::Kind::Case::shortcut: {
        const auto *shortcut = kind.get<Action::Kind::Shortcut>();
        m_parts.keys.press(shortcut->keyCode, shortcut->modifiers, std::move(done));
        return;
    }
    case Action::Kind::Case::media: {
        // The value is plain text in the action, so it may name no known control; that ends as a
        // failure instead of a key press.
        const auto control = MediaControl::fromRawValue(kind.get<Action::Kind::Media>()->value);
        if (!control) {
            done(Failure::failed(unknownMediaMessage()));
        } else if (control->isMediaKey()) {
            m_media.pressMediaKey(control->mediaKeyType(), std::move(done));
        } else {
            m_media.changeVolumeAsync(*control, this, std::move(done));
        }
        return;
    }
    case Action::Kind::Case::power: {
        const auto action = PowerAction::fromRawValue(kind.get<Action::Kind::Power>()->value);
        if (!action)
            done(Failure::failed(unknownPowerMessage()));
        else
            m_power->perform(*action, std::move(done));
        return;
    }
    case Action::Kind::Case::monitorInput: {
        const auto *inputs = kind.get<Action::Kind::MonitorInput>();
        m_parts.monitor.toggleAsync(inputs->first, inputs->second, this, std::move(done));
        return;
    }
    }
    // Reached only when the kind matches none of the cases, so that even then done is called.
    done(Failure::failed(unknownPowerMessage()));
}

void ActionRunner::openApp(const QString &bundleID, Done done)
{
    // Guarded here as well because this method is public and can be called without run(). A second
    // layer changes nothing for a completion that is already guarded.
    done = guarded(this, std::move(done));
    // findApp may be an empty function; that is treated like an app that was not found.
    const std::optional<QString> file = m_parts.desktop.findApp ? m_parts.desktop.findApp(bundleID) : std::nullopt;
    if (!file || !m_parts.desktop.launcher) {
        done(Failure::unavailable(appNotInstalledMessage()));
        return;
    }
    m_parts.desktop.launcher->launchDesktopFile(*file, [done](Launcher::Outcome outcome) {
        done(outcome.ok ? Result() : Result(Failure::failed(outcome.error)));
    });
}

void ActionRunner::openURL(const QString &link, Done done)
{
    // Strict mode rejects malformed text instead of repairing it. A bare "exemplo.com" parses, but
    // as a relative path with no scheme, so it is refused below.
    const QUrl url(link, QUrl::StrictMode);
    // QUrl reports the scheme in lower case, so "FILE:" is refused too.
    if (!url.isValid() || url.scheme().isEmpty() || url.scheme() == QLatin1String("file")) {
        done(Failure::failed(invalidLinkMessage()));
        return;
    }
    if (!m_parts.desktop.launcher) {
        done(Failure::unavailable(noAppForLinkMessage()));
        return;
    }
    m_parts.desktop.launcher->open(url, [done](Launcher::Outcome outcome) {
        done(outcome.ok ? Result() : Result(Failure::unavailable(noAppForLinkMessage())));
    });
}

void ActionRunner::copyText(const QString &text, Done done)
{
    if (!m_parts.desktop.clipboard) {
        done(Failure::unavailable(copyFailedMessage()));
        return;
    }
    done = guarded(this, std::move(done));
    // Each outcome has its own sentence; Failed leaves the switch and shares the general copy
    // failure with any value outside the enum.
    m_parts.desktop.clipboard->setTextFromBackground(text, [done](Clipboard::Outcome outcome) {
        switch (outcome) {
        case Clipboard::Outcome::Copied:
            done(std::nullopt);
            return;
        case Clipboard::Outcome::NotOnThisDesktop:
            done(Failure::unavailable(copyNotOnThisDesktopMessage()));
            return;
        case Clipboard::Outcome::MissingProgram:
            done(Failure::unavailable(copyNeedsProgramMessage()));
            return;
        case Clipboard::Outcome::Failed:
            break;
        }
        done(Failure::unavailable(copyFailedMessage()));
    });
}

void ActionRunner::openFile(const QByteArray &bookmark, Done done)
{
    done = guarded(this, std::move(done));
    const std::optional<QString> path = m_parts.desktop.resolveFile ? m_parts.desktop.resolveFile(bookmark) : std::nullopt;
    if (!path || !m_parts.desktop.launcher) {
        done(Failure::unavailable(fileGoneMessage()));
        return;
    }
    // fromLocalFile() keeps characters such as "#" and "%" as part of the path; parsing the path
    // as URL text would cut or decode it there.
    m_parts.desktop.launcher->open(QUrl::fromLocalFile(*path), [done](Launcher::Outcome outcome) {
        done(outcome.ok ? Result() : Result(Failure::failed(outcome.error)));
    });
}

void ActionRunner::toggleKeepAwake(Done done)
{
    m_parts.keepAwake.toggle([done = std::move(done)](bool ok) {
        done(ok ? Result() : Result(Failure::failed(keepAwakeRefusedMessage())));
    });
}

QByteArray ActionRunner::webhookContentType(const QString &body)
{
    // Trimmed for this test only; callWebhook() sends the body as it stands. The first character
    // decides and nothing is parsed: "  {"a":1}" counts as JSON, while "oi" and an empty body are
    // plain text.
    const QString trimmed = body.trimmed();
    if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('[')))
        return QByteArrayLiteral("application/json");
    return QByteArrayLiteral("text/plain; charset=utf-8");
}

bool ActionRunner::isHttpToken(const QString &method)
{
    if (method.isEmpty())
        return false;
    static const QLatin1String symbols("!#$%&'*+-.^_`|~");
    for (const QChar c : method) {
        // Spelled out as ASCII ranges because QChar's own letter test accepts "é". What passes is
        // pure ASCII, so toLatin1() in callWebhook() loses nothing. "get" passes with its case
        // unchanged; "GET " fails on the space.
        const bool alnum = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                           || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (!alnum && !symbols.contains(c))
            return false;
    }
    return true;
}

void ActionRunner::callWebhook(const QString &urlText, const QString &method, const std::optional<QString> &body,
                               Done done)
{
    done = guarded(this, std::move(done));
    const QUrl url(urlText, QUrl::StrictMode);
    // The scheme comes back lower-cased, so "HTTPS://…" as typed still works.
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || !isHttpToken(method)) {
        done(Failure::failed(invalidWebhookMessage()));
        return;
    }

    QNetworkRequest request(url);
    // A transfer that stalls this long is aborted by Qt. With no status received, it ends below as
    // an unreachable address.
    request.setTransferTimeout(int(m_webhookTimeout.count()));
    QNetworkReply *reply = nullptr;
    // An absent body and an empty one differ: the empty one still sends a Content-Type header.
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, webhookContentType(*body));
        reply = m_network->sendCustomRequest(request, method.toLatin1(), body->toUtf8());
    } else {
        reply = m_network->sendCustomRequest(request, method.toLatin1());
    }

    // The answer's body is never read: the status decides as soon as the
    // final headers are in, and the transfer is dropped then.
    auto status = std::make_shared<int>(0);
    // Runs for each set of headers. Interim codes below 200 and redirects with a Location header
    // are passed over, so a 302 leading to a 200 records 200. A 304 without Location is final and
    // is recorded. Only the first final code is kept.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, status] {
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool redirect = code >= 300 && code < 400
                              && reply->hasRawHeader("Location");
        if (code >= 200 && !redirect && *status == 0) {
            *status = code;
            // Dropped from the event loop: aborting inside this signal
            // confuses the reply's own bookkeeping.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    });
    connect(reply, &QNetworkReply::finished, reply, [reply, status, done] {
        // The reply is the sender of this signal, so it must not be deleted directly here.
        reply->deleteLater();
        // The recorded status comes first: after the abort above the reply reports an error
        // although the answer arrived. The attribute serves when nothing was recorded, as when a
        // redirect was the last answer.
        int code = *status;
        if (code == 0)
            code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The request went out and what came back carried no HTTP status:
        // that answer counts as status 0. Any other error means the request
        // never got there.
        const QNetworkReply::NetworkError error = reply->error();
        const bool answeredWithoutStatus = error == QNetworkReply::RemoteHostClosedError
                                           || error == QNetworkReply::ProtocolFailure;
        // A refused connection has code 0 and lands here. A connection closed without a status
        // also has 0, but goes on to the last line and is reported as error 0.
        if (code == 0 && !answeredWithoutStatus) {
            done(Failure::unavailable(webhookUnreachableMessage()));
            return;
        }
        if (code >= 200 && code <= 299) {
            done(std::nullopt);
            return;
        }
        done(Failure::failed(webhookStatusMessage(code)));
    });
}

} // namespace brimtile
