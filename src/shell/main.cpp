#include <cstdio>

#include <QApplication>
#include <QTimer>

#include "actions/launchatlogin.h"
#include "base/environment.h"
#include "platform/desktopsession.h"
#include "shell/appdelegate.h"
#include "shell/commandline.h"
#include "shell/quitsignals.h"
#include "shell/shelllogging.h"
#include "shell/singleinstance.h"

using namespace brimtile;

int main(int argc, char **argv)
{
    // Answered before the app, its display or the instance guard exist.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    switch (const CommandLine line = CommandLine::parse(arguments); line.action) {
    case CommandLine::Action::Help:
        std::fputs(CommandLine::usage().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(CommandLine::version().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Misuse:
        std::fprintf(stderr, "brimtile: %s\n%s", line.problem.toLocal8Bit().constData(),
                     CommandLine::usage().toLocal8Bit().constData());
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    // Without a window system the app still serves decks.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The environment is read here, once, before any other thread runs: the
    // session and the programs the app starts from any thread work from this
    // copy, which has neither the activation token (the session takes it
    // out of the process's environment now) nor the login start's marker
    // (which is this start's only, and taken out of the process's
    // environment now too).
    const std::unique_ptr<DesktopSession> session = makeDesktopSession(
        Environment::inherited().without(QString::fromLatin1(LaunchAtLogin::kLoginStartVariable)));
    AppDelegate::StartInfo start = AppDelegate::StartInfo::fromEnvironment();
    // Keeps the DNS-SD compatibility library from printing its warning on
    // stderr; set now, while no other thread can be reading the environment.
    if (qEnvironmentVariableIsEmpty("AVAHI_COMPAT_NOWARN"))
        qputenv("AVAHI_COMPAT_NOWARN", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimtile"));
    QApplication::setApplicationDisplayName(QStringLiteral("Brimtile"));
    QApplication::setOrganizationName(QStringLiteral("marlo"));
    QApplication::setApplicationVersion(QStringLiteral(BRIMTILE_VERSION));
    // Docks and task managers find the app's name and icon in brimtile.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("brimtile"));
    QApplication::setQuitOnLastWindowClosed(false);

    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, [](int signalNumber) {
        qCInfo(lcShell) << "quitting on signal" << signalNumber;
        QCoreApplication::quit();
    });

    start.hasDisplay = AppDelegate::StartInfo::platformHasDisplay();
    SingleInstance instance(SingleInstance::defaultSocketPath());
    switch (instance.claim(session->activationToken())) {
    case SingleInstance::Role::HandedOver:
        return 0;
    case SingleInstance::Role::Unanswered:
        qCCritical(lcShell) << "another Brimtile holds" << instance.socketPath() << "but does not answer";
        return 1;
    case SingleInstance::Role::Primary:
    case SingleInstance::Role::Alone:
        break;
    }

    AppDelegate delegate(start, *session);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate, [&delegate, &session](const QByteArray &token) {
        // For the window that the reopen brings forward.
        if (!token.isEmpty()) {
            qCInfo(lcShell) << "a later start passed on its activation token";
            session->setActivationToken(token);
        }
        delegate.applicationShouldHandleReopen();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return QApplication::exec();
}
