#pragma once

#include <chrono>
#include <functional>

#include "platform/audiooutput.h"

namespace brimtile {

// The default sink of the PulseAudio server (PipeWire's pulse server too),
// through libpulse. Each defaultOutput() opens its own short connection,
// which the returned device keeps; every request waits at most timeout.
// The server is never started on demand.
class PulseAudioOutput final : public AudioOutput {
public:
    // Runs a step in which libpulse reads the process's environment itself
    // (where the server is, its cookie), so that nothing changes the
    // environment meanwhile (DesktopSession::readProcessEnvironment()).
    using EnvironmentRead = std::function<void(const std::function<void()> &)>;

    explicit PulseAudioOutput(std::chrono::milliseconds timeout = std::chrono::seconds(2),
                              EnvironmentRead readEnvironment = {});

    std::unique_ptr<Device> defaultOutput() override;

private:
    std::chrono::milliseconds m_timeout;
    EnvironmentRead m_readEnvironment;
};

} // namespace brimtile
