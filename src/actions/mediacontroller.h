#pragma once

#include <memory>

#include <QObject>
#include <QThreadPool>

#include "actions/action.h"
#include "actions/actionfailure.h"
#include "platform/audiooutput.h"
#include "platform/keyinjector.h"
#include "platform/mediaplayers.h"

namespace brimtile {

// What a media button does: play/pause, next and previous go to the media
// player (over MPRIS; with no player, as the keyboard's media keys where a
// key injector is given, else they answer that no player was found), and
// the volume buttons change the default sound output.
class MediaController final {
    Q_DISABLE_COPY_MOVE(MediaController)
public:
    static constexpr double kVolumeStep = 1.0 / 16.0;

    MediaController(std::shared_ptr<MediaPlayers> players, std::shared_ptr<KeyInjector> keys,
                    std::shared_ptr<AudioOutput> audio);
    ~MediaController();

    // keyType: 16 play/pause, 17 next, 18 previous. done runs once, on the
    // main thread.
    void pressMediaKey(int keyType, ActionDone done);

    // control: volumeUp, volumeDown or mute. Talks to the sound server and
    // waits for it: blocks (each step within the output's own bound).
    ActionResult changeVolume(MediaControl control);
    // The same on the controller's sound thread, one change after another,
    // so that a sound server that is slow to answer never holds up the main
    // thread. done runs once, on the main thread, unless context is gone.
    void changeVolumeAsync(MediaControl control, QObject *context, ActionDone done);

    // The default output's mute, or nothing when it cannot be read. Blocks
    // like changeVolume().
    std::optional<bool> isMuted();

    // One step up or down, kept within 0…1; a volume already above 1 is
    // never moved against the asked direction.
    static double steppedVolume(double volume, bool up);

    static QString noPermissionMessage();
    static QString mediaKeyFailedMessage();
    static QString noPlayerMessage();
    static QString noOutputMessage();
    static QString notAdjustableMessage();

private:
    std::shared_ptr<MediaPlayers> m_players;
    std::shared_ptr<KeyInjector> m_keys;
    std::shared_ptr<AudioOutput> m_audio;
    // The sound thread; it waits for a change in progress when destroyed.
    std::unique_ptr<QThreadPool> m_soundThread;
};

} // namespace brimtile
