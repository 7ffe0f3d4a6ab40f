#pragma once

#include <memory>

#include "actions/action.h"
#include "actions/actionfailure.h"
#include "platform/audiooutput.h"
#include "platform/keyinjector.h"
#include "platform/mediaplayers.h"

namespace brimtile {

// What a media button does: play/pause, next and previous go to the media
// player (over MPRIS; with no player, as the keyboard's media keys), and
// the volume buttons change the default sound output.
class MediaController final {
public:
    static constexpr double kVolumeStep = 1.0 / 16.0;

    MediaController(std::shared_ptr<MediaPlayers> players, std::shared_ptr<KeyInjector> keys,
                    std::shared_ptr<AudioOutput> audio);

    // keyType: 16 play/pause, 17 next, 18 previous. done runs once, on the
    // main thread.
    void pressMediaKey(int keyType, ActionDone done);

    // control: volumeUp, volumeDown or mute.
    ActionResult changeVolume(MediaControl control);

    // The default output's mute, or nothing when it cannot be read.
    std::optional<bool> isMuted();

    // One step up or down, kept within 0…1; a volume already above 1 is
    // never moved against the asked direction.
    static double steppedVolume(double volume, bool up);

    static QString noPermissionMessage();
    static QString mediaKeyFailedMessage();
    static QString noOutputMessage();
    static QString notAdjustableMessage();

private:
    std::shared_ptr<MediaPlayers> m_players;
    std::shared_ptr<KeyInjector> m_keys;
    std::shared_ptr<AudioOutput> m_audio;
};

} // namespace brimtile
