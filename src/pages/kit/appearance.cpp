/*
 * Works out whether the look is dark and whether motion is reduced, and signals when either answer
 * changes. A forced scheme, a new desktop preference and a new application palette all lead to
 * update(), which computes the answer afresh, so these triggers may repeat or come in any order.
 * Motion is simply set, from the environment or by readDesktopMotion().
 */
#include "appearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QProcess>

#include "base/childprocess.h"

namespace brimtile {

Appearance::Appearance(ColorScheme *desktop, QObject *parent)
    : QObject(parent)
    , m_desktop(desktop)
{
    if (qApp)
        qApp->installEventFilter(this);
    if (desktop)
        connect(desktop, &ColorScheme::preferenceChanged, this, &Appearance::update);
    update();
}

void Appearance::setScheme(Scheme scheme)
{
    m_scheme = scheme;
    update();
}

void Appearance::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    Q_EMIT reduceMotionChanged();
}

bool Appearance::applyEnvironment()
{
    const QString scheme = qEnvironmentVariable("BRIMTILE_COLOR_SCHEME");
    if (scheme == QLatin1String("dark"))
        setScheme(Scheme::Dark);
    else if (scheme == QLatin1String("light"))
        setScheme(Scheme::Light);
    // Once the variable is set, any value but "1", even an empty one, means full motion and still
    // counts as given.
    if (!qEnvironmentVariableIsSet("BRIMTILE_REDUCE_MOTION"))
        return false;
    setReduceMotion(qEnvironmentVariable("BRIMTILE_REDUCE_MOTION") == QLatin1String("1"));
    return true;
}

bool Appearance::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and so sees other objects' events too; those pass through
    // untouched.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void Appearance::update()
{
    bool dark = m_scheme == Scheme::Dark;
    if (m_scheme == Scheme::FollowDesktop) {
        const auto preference = m_desktop ? m_desktop->preference() : ColorScheme::Preference::None;
        // Example: a window colour of #303030 has lightness 48, below 128, so the look is dark;
        // #f0f0f0 has 240 and is light.
        if (preference == ColorScheme::Preference::None)
            dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
        else
            dark = preference == ColorScheme::Preference::Dark;
    }
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
}

void readDesktopMotion(Appearance &appearance)
{
    const auto gsettings = findProgram(QStringLiteral("gsettings"));
    if (!gsettings)
        return;
    // gsettings inherits the process's environment, on the main thread: an
    // activation token is in it only while a window asks for the focus, on
    // this same thread, never now.
    auto *process = new QProcess(&appearance);
    QPointer<Appearance> target(&appearance);
    QObject::connect(process, &QProcess::finished, process, [process, target](int code, QProcess::ExitStatus status) {
        // The output "false\n" trims to "false": animations are off, so motion is reduced. A
        // failed run leaves the value as it was.
        if (target && status == QProcess::NormalExit && code == 0)
            target->setReduceMotion(process->readAllStandardOutput().trimmed() == "false");
        process->deleteLater();
    });
    // finished() does not come when the program cannot start, so that case frees the object here;
    // after a crash finished() still comes and does it.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(*gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                               QStringLiteral("enable-animations")});
}

} // namespace brimtile
