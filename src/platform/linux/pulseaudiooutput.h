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
    // Runs the making of a connection, from the context to the connection
    // ready or failed: libpulse reads the process's environment itself
    // throughout (where the server is, its cookie, the client's description),
    // on the thread that asks for the output, so that nothing changes the
    // environment meanwhile (DesktopSession::readProcessEnvironment()). Once
    // ready, the connection reads it no more.
    using EnvironmentRead = std::function<void(const std::function<void()> &)>;

    explicit PulseAudioOutput(std::chrono::milliseconds timeout = std::chrono::seconds(2),
                              EnvironmentRead readEnvironment = {});

    std::unique_ptr<Device> defaultOutput() override;

private:
    std::chrono::milliseconds m_timeout;
    EnvironmentRead m_readEnvironment;
};

} // namespace brimtile
