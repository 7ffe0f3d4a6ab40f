#include <QApplication>
#include <QTimer>

#include "shell/appdelegate.h"
#include "shell/quitsignals.h"
#include "shell/shelllogging.h"
#include "shell/singleinstance.h"

using namespace brimtile;

int main(int argc, char **argv)
{
    // Without a window system the app still serves decks.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimtile"));
    QApplication::setApplicationDisplayName(QStringLiteral("Brimtile"));
    QApplication::setOrganizationName(QStringLiteral("marlo"));
    QApplication::setApplicationVersion(QStringLiteral(BRIMTILE_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, [](int signalNumber) {
        qCInfo(lcShell) << "quitting on signal" << signalNumber;
        QCoreApplication::quit();
    });

    SingleInstance instance(SingleInstance::defaultSocketPath());
    switch (instance.claim()) {
    case SingleInstance::Role::HandedOver:
        return 0;
    case SingleInstance::Role::Unanswered:
        qCCritical(lcShell) << "another Brimtile holds" << instance.socketPath() << "but does not answer";
        return 1;
    case SingleInstance::Role::Primary:
    case SingleInstance::Role::Alone:
        break;
    }

    AppDelegate delegate(AppDelegate::StartInfo::fromEnvironment());
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate, [&delegate](const QByteArray &token) {
        // Where Qt's Wayland platform looks for the token when the window asks
        // for the focus; it takes it out again once used.
        if (!token.isEmpty()) {
            qCInfo(lcShell) << "a later start passed on its activation token";
            qputenv("XDG_ACTIVATION_TOKEN", token);
        }
        delegate.applicationShouldHandleReopen();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return QApplication::exec();
}
