#pragma once

#include <memory>
#include <optional>

namespace brimtile {

// The desktop's default sound output. Volumes are scalars where 1.0 is
// 100 %; some systems allow more. Every call may wait for the sound server
// (each within the output's own bound), so callers make them off the main
// thread; an output and its devices are used by one thread at a time.
class AudioOutput {
public:
    class Device {
    public:
        virtual ~Device() = default;
        // Nothing when the device has no readable volume or mute.
        virtual std::optional<double> volume() = 0;
        virtual std::optional<bool> isMuted() = 0;
        // False when the device does not take the new value.
        virtual bool setVolume(double volume) = 0;
        virtual bool setMuted(bool muted) = 0;
    };

    virtual ~AudioOutput() = default;

    // The current default output, or nothing when there is none (no sound
    // server, or no default device).
    virtual std::unique_ptr<Device> defaultOutput() = 0;
};

} // namespace brimtile
