#pragma once

#include <chrono>

#include "platform/audiooutput.h"

namespace brimtile {

// The default sink of the PulseAudio server (PipeWire's pulse server too),
// through libpulse. Each defaultOutput() opens its own short connection,
// which the returned device keeps; every request waits at most timeout.
// The server is never started on demand.
class PulseAudioOutput final : public AudioOutput {
public:
    explicit PulseAudioOutput(std::chrono::milliseconds timeout = std::chrono::seconds(2));

    std::unique_ptr<Device> defaultOutput() override;

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace brimtile
