/*
 * Carries out media keys and volume changes, and words their failures. pressMediaKey sends a
 * command to the media players and falls back to pressing a key when there is no player.
 * changeVolumeAsync runs changeVolume on a pool of its own, and that works on the default output
 * of the moment. The players, the key injector and the audio output may each be null, which is
 * handled as having none.
 */
#include "actions/mediacontroller.h"

#include <algorithm>


#define XK_MISCELLANY
#include <X11/XF86keysym.h>

#include "base/offmainthread.h"
#include "base/translations.h"

namespace brimtile {

QString MediaController::noPermissionMessage()
{
    return Translations::localized(QStringLiteral(
        "O Brimtile precisa da permissão de Acessibilidade no Mac para as teclas de mídia. Veja em Botões, na janela do Brimtile."));
}

QString MediaController::mediaKeyFailedMessage()
{
    return Translations::localized(QStringLiteral("O Mac não deixou apertar esta tecla de mídia."));
}

QString MediaController::noPlayerMessage()
{
    return Translations::localized(QStringLiteral("Nenhum player de mídia foi encontrado para esta tecla."));
}

QString MediaController::noOutputMessage()
{
    return Translations::localized(QStringLiteral("O Mac não tem uma saída de som agora."));
}

QString MediaController::notAdjustableMessage()
{
    return Translations::localized(QStringLiteral("Esta saída de som não deixa mudar o volume pelo Mac."));
}

MediaController::MediaController(std::shared_ptr<MediaPlayers> players, std::shared_ptr<KeyInjector> keys,
                                 std::shared_ptr<AudioOutput> audio)
    : m_players(std::move(players))
    , m_keys(std::move(keys))
    , m_audio(std::move(audio))
    , m_soundThread(std::make_unique<QThreadPool>())
{
    // One thread, because a volume step reads the level and then writes it: two steps at once
    // could both read 0.5, and one of them would be lost.
    m_soundThread->setMaxThreadCount(1);
}

MediaController::~MediaController()
{
    // Changes that have not started yet are dropped; the one in progress
    // ends within the output's bound.
    m_soundThread->clear();
}

void MediaController::changeVolumeAsync(MediaControl control, QObject *context, ActionDone done)
{
    runOffMainThread(*m_soundThread, context, [this, control] { return changeVolume(control); }, std::move(done));
}

void MediaController::pressMediaKey(int keyType, ActionDone done)
{
    MediaPlayers::Command command;
    quint32 keysym = 0;
    switch (keyType) {
    case 16:
        command = MediaPlayers::Command::PlayPause;
        keysym = XF86XK_AudioPlay;
        break;
    case 17:
        command = MediaPlayers::Command::Next;
        keysym = XF86XK_AudioNext;
        break;
    case 18:
        command = MediaPlayers::Command::Previous;
        keysym = XF86XK_AudioPrev;
        break;
    default:
        // Other key types are answered at once, before a player or the injector is touched.
        done(ActionFailure::failed(mediaKeyFailedMessage()));
        return;
    }
    // The handler holds its own reference to the injector and does not capture this, so an answer
    // that arrives after the controller is gone can still press the key.
    auto keys = m_keys;
    auto handle = [keys, keysym, done = std::move(done)](MediaPlayers::Outcome outcome) {
        switch (outcome) {
        case MediaPlayers::Outcome::Sent:
            done(std::nullopt);
            return;
        case MediaPlayers::Outcome::Failed:
            done(ActionFailure::failed(mediaKeyFailedMessage()));
            return;
        case MediaPlayers::Outcome::NoPlayer:
            break;
        }
        // No player to talk to: press the keyboard's media key instead,
        // where there is a way to press keys at all.
        if (!keys) {
            done(ActionFailure::unavailable(noPlayerMessage()));
            return;
        }
        if (!keys->isAvailable()) {
            done(ActionFailure::unavailable(noPermissionMessage()));
            return;
        }
        // A display that went away while pressing is not there to take keys.
        auto refused = [&keys] {
            return keys->isAvailable() ? ActionFailure::failed(mediaKeyFailedMessage())
                                       : ActionFailure::unavailable(noPermissionMessage());
        };
        if (!keys->keyDown(keysym)) {
            done(refused());
            return;
        }
        // Both calls are made before their results are combined: inside one && expression, a
        // failed keyUp would skip the flush.
        const bool released = keys->keyUp(keysym);
        const bool flushed = keys->flush();
        done(released && flushed ? ActionResult() : ActionResult(refused()));
    };
    // Without a player service the handler runs right here and goes straight to the key press.
    if (m_players)
        m_players->send(command, std::move(handle));
    else
        handle(MediaPlayers::Outcome::NoPlayer);
}

// Going up stops at 1.0, except that a level already above it is kept: 1.3 stays 1.3 and is not
// pulled down to 1.0. Going down takes one step off any level and stops at 0.
double MediaController::steppedVolume(double volume, bool up)
{
    if (up)
        return std::min(volume + kVolumeStep, std::max(volume, 1.0));
    return std::max(volume - kVolumeStep, 0.0);
}

// Nothing means that there is no output or that the output gave no mute state, which is different
// from false.
std::optional<bool> MediaController::isMuted()
{
    const auto device = m_audio ? m_audio->defaultOutput() : nullptr;
    if (!device)
        return std::nullopt;
    return device->isMuted();
}

ActionResult MediaController::changeVolume(MediaControl control)
{
    // Looked up again for each change, so a new default output is followed without restarting
    // anything.
    const auto device = m_audio ? m_audio->defaultOutput() : nullptr;
    if (!device)
        return ActionFailure::unavailable(noOutputMessage());
    switch (control.value()) {
    case MediaControl::volumeUp:
    case MediaControl::volumeDown: {
        const auto volume = device->volume();
        // Checked before unmuting, so an output whose volume cannot be read is left as it was.
        if (!volume)
            return ActionFailure::unavailable(notAdjustableMessage());
        // An unknown mute state does not compare equal to true, so only an output known to be
        // muted is unmuted. This happens for volume down as well as up.
        if (device->isMuted() == true)
            device->setMuted(false); // a failure here is not the user's concern
        const double next = steppedVolume(*volume, control.value() == MediaControl::volumeUp);
        if (!device->setVolume(next))
            return ActionFailure::unavailable(notAdjustableMessage());
        return std::nullopt;
    }
    case MediaControl::mute: {
        const auto muted = device->isMuted();
        // The test for a known state comes first: without it there is nothing to invert, and
        // *muted would read an empty optional.
        if (!muted || !device->setMuted(!*muted))
            return ActionFailure::unavailable(notAdjustableMessage());
        return std::nullopt;
    }
    default:
        // Controls other than volume and mute change nothing here and get the same answer as a
        // fixed output.
        return ActionFailure::unavailable(notAdjustableMessage());
    }
}

} // namespace brimtile
