/*
 * Runs an external opener program on a desktop file or a URL and reports the outcome through a
 * callback. launchDesktopFile() and open() only choose the arguments; run() creates the process
 * and a timer, and whichever comes first, the end of the process, a failed start or the timeout,
 * settles the call. Failure text comes from the program's error output, trimmed by
 * describeFailure(), from Qt's error string or from a localized message.
 */
#include "platform/linux/giolauncher.h"

#include <memory>

#include <QProcess>
#include <QTimer>

#include "base/translations.h"

namespace brimtile {

namespace {

// gio writes "gio: <uri>: <reason>"; the reason is the useful part.
QString describeFailure(const QByteArray &stderrBytes, const QString &target, int exitCode)
{
    QString text = QString::fromUtf8(stderrBytes).trimmed();
    const QString prefix = QStringLiteral("gio: ");
    if (text.startsWith(prefix))
        text = text.mid(prefix.size());
    if (!target.isEmpty() && text.startsWith(target + QStringLiteral(": ")))
        text = text.mid(target.size() + 2);
    if (text.isEmpty())
        text = GioLauncher::exitCodeMessage(exitCode);
    return text;
}

} // namespace

QString GioLauncher::exitCodeMessage(int exitCode)
{
    // The number is filled in after the lookup, so a translation must keep %lld as it stands.
    return Translations::localized(QStringLiteral("O programa de abertura terminou com o código %lld."))
        .replace(QStringLiteral("%lld"), QString::number(exitCode));
}

QString GioLauncher::timedOutMessage()
{
    return Translations::localized(QStringLiteral("O programa de abertura não respondeu a tempo."));
}

GioLauncher::GioLauncher(Environment environment, QString program, std::chrono::milliseconds timeout,
                         QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_program(std::move(program))
    , m_timeout(timeout)
{
}

void GioLauncher::launchDesktopFile(const QString &path, Done done)
{
    run({QStringLiteral("launch"), path}, std::move(done));
}

void GioLauncher::open(const QUrl &url, Done done)
{
    // A fully encoded URI never starts with "-", so it is never read as an option.
    run({QStringLiteral("open"), url.toString(QUrl::FullyEncoded)}, std::move(done));
}

void GioLauncher::run(const QStringList &arguments, Done done)
{
    auto *process = new QProcess(this);
    process->setProgram(m_program);
    process->setArguments(arguments);
    process->setProcessEnvironment(m_environment.processEnvironment());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardInputFile(QProcess::nullDevice());
    // Shared by the copies of finish in the handlers below, so emptying it in one is seen by the
    // others.
    auto callback = std::make_shared<Done>(std::move(done));
    const QString target = arguments.value(1);

    auto finish = [process, callback](Outcome outcome) {
        if (!*callback)
            return;
        // Taken out before it is called, so a later signal or timeout finds nothing to run.
        Done fn = std::move(*callback);
        *callback = nullptr;
        process->disconnect();
        // Deferred, because finish runs inside a signal of the process or of its child timer.
        process->deleteLater();
        fn(std::move(outcome));
    };

    auto *timer = new QTimer(process);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, process, [process, finish] {
        process->kill();
        finish({false, timedOutMessage()});
    });
    connect(process, &QProcess::errorOccurred, process, [process, finish](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished(), which reports them; a failed
        // start has no such signal.
        if (error == QProcess::FailedToStart)
            finish({false, process->errorString()});
    });
    connect(process, &QProcess::finished, process,
            [process, finish, target](int exitCode, QProcess::ExitStatus status) {
                if (status == QProcess::NormalExit && exitCode == 0)
                    finish({true, {}});
                else
                    finish({false, describeFailure(process->readAllStandardError(), target, exitCode)});
            });
    timer->start(m_timeout);
    // Started after the connections are made, since a failed start may be signalled from within
    // this call.
    process->start();
}

} // namespace brimtile
