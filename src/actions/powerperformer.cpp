#include "actions/powerperformer.h"

#include <memory>

#include <QProcess>

#include "base/translations.h"

namespace brimtile {

namespace {

// What systemctl and logind print when polkit does not let the user do it.
bool isPermissionRefusal(const QString &errorText)
{
    static const char *const markers[] = {
        "Access denied",
        "Interactive authentication required",
        "not authorized",
        "Permission denied",
    };
    for (const char *marker : markers) {
        if (errorText.contains(QLatin1String(marker), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

struct Run {
    QProcess *process = nullptr;
    ActionDone done;
    int polls = 0;
};

} // namespace

QString PowerPerformer::launchFailedMessage()
{
    return Translations::localized(QStringLiteral("O Mac não deixou fazer isso agora."));
}

QString PowerPerformer::noPermissionMessage()
{
    return Translations::localized(QStringLiteral(
        "O Brimtile precisa da permissão de Automação para o System Events, em Ajustes do Sistema › Privacidade e Segurança › Automação."));
}

QString PowerPerformer::refusedMessage()
{
    return Translations::localized(
        QStringLiteral("O Mac não deixou fazer isso agora. Algum app pode ter pedido para esperar."));
}

PowerPerformer::PowerPerformer(PowerCommands commands, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_commands(std::move(commands))
    , m_clock(clock)
{
}

PowerCommands::CommandLine PowerPerformer::commandLine(PowerAction action) const
{
    switch (action.value()) {
    case PowerAction::sleep:
        return m_commands.suspend();
    case PowerAction::restart:
        return m_commands.reboot();
    case PowerAction::shutdown:
        return m_commands.powerOff();
    }
    return m_commands.suspend();
}

void PowerPerformer::perform(PowerAction action, ActionDone done)
{
    const PowerCommands::CommandLine line = commandLine(action);
    // No parent: a child still running when the app quits must not be killed
    // with it. The object is deleted once its exit has been looked at, or,
    // for a child left running, once it exits.
    auto *process = new QProcess;
    process->setProgram(line.program);
    process->setArguments(line.arguments);
    process->setProcessEnvironment(m_commands.environment().processEnvironment());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->start();
    if (!process->waitForStarted(-1)) {
        process->deleteLater();
        done(ActionFailure::failed(launchFailedMessage()));
        return;
    }

    auto run = std::make_shared<Run>();
    run->process = process;
    run->done = std::move(done);
    auto poll = std::make_shared<std::function<void()>>();
    // The poll function holds itself only through the clock's queue.
    *poll = [this, run, weakPoll = std::weak_ptr<std::function<void()>>(poll)] {
        QProcess *p = run->process;
        if (p->state() != QProcess::NotRunning) {
            if (run->polls >= kPolls) {
                // Still at work (a restart waiting on apps): not a failure.
                QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
                run->done(std::nullopt);
                return;
            }
            ++run->polls;
            if (auto next = weakPoll.lock())
                m_clock.schedule(kPollInterval, this, [next] { (*next)(); });
            return;
        }
        p->deleteLater();
        if (p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0) {
            run->done(std::nullopt);
            return;
        }
        const QString errorText = QString::fromUtf8(p->readAllStandardError());
        run->done(isPermissionRefusal(errorText) ? ActionFailure::unavailable(noPermissionMessage())
                                                 : ActionFailure::failed(refusedMessage()));
    };
    (*poll)();
}

} // namespace brimtile
