#include "platform/linux/pulseaudiooutput.h"

#include <algorithm>
#include <string>
#include <utility>

#include <QDeadlineTimer>

#include <pulse/pulseaudio.h>

namespace brimtile {

namespace {

// One blocking libpulse connection, driven by its own main loop on the
// calling thread (libpulse runs no thread of its own for it).
class Connection final {
public:
    // libpulse reads the environment from the context's making to the
    // connection's end: the client configuration and the server's address
    // as it makes the context (and, in a remote session, the X display's
    // properties: it connects to $DISPLAY then), the cookie once the socket
    // is connected, and the variables it describes the client by (it walks
    // the environment itself) when the server has taken the cookie. The
    // whole connection, ready or failed, runs inside readEnvironment, when
    // given; a connection that did not become ready is ended there too.
    Connection(std::chrono::milliseconds timeout, const PulseAudioOutput::EnvironmentRead &readEnvironment)
        : m_timeout(timeout)
    {
        const auto connect = [this] {
            if (!start())
                release();
        };
        if (readEnvironment)
            readEnvironment(connect);
        else
            connect();
    }

    ~Connection() { release(); }

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isReady() const { return m_ready; }
    pa_context *context() const { return m_context; }

    // Runs the loop until the operation is done; false on time-out or error.
    bool wait(pa_operation *operation)
    {
        if (!operation)
            return false;
        QDeadlineTimer deadline(m_timeout);
        bool ok = true;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            if (deadline.hasExpired() || !iterate()) {
                pa_operation_cancel(operation);
                ok = false;
                break;
            }
        }
        if (ok && pa_operation_get_state(operation) != PA_OPERATION_DONE)
            ok = false;
        pa_operation_unref(operation);
        return ok;
    }

private:
    // Makes the context and connects it: true once it is ready.
    bool start()
    {
        m_loop = pa_mainloop_new();
        if (!m_loop)
            return false;
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Brimtile");
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        QDeadlineTimer deadline(m_timeout);
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY) {
                m_ready = true;
                return true;
            }
            if (!PA_CONTEXT_IS_GOOD(state) || deadline.hasExpired() || !iterate())
                return false;
        }
    }

    void release()
    {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        if (m_loop) {
            pa_mainloop_free(m_loop);
            m_loop = nullptr;
        }
        m_ready = false;
    }

    bool iterate()
    {
        // Wakes at least every 50 ms so that the deadline is honoured.
        if (pa_mainloop_prepare(m_loop, 50 * 1000) < 0)
            return false;
        if (pa_mainloop_poll(m_loop) < 0)
            return false;
        return pa_mainloop_dispatch(m_loop) >= 0;
    }

    std::chrono::milliseconds m_timeout;
    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_ready = false;
};

struct SinkState {
    bool found = false;
    pa_cvolume volume{};
    bool muted = false;
};

class PulseSink final : public AudioOutput::Device {
public:
    PulseSink(std::unique_ptr<Connection> connection, std::string name)
        : m_connection(std::move(connection))
        , m_name(std::move(name))
    {
    }

    std::optional<double> volume() override
    {
        const SinkState state = read();
        if (!state.found || state.volume.channels == 0)
            return std::nullopt;
        return double(pa_cvolume_max(&state.volume)) / double(PA_VOLUME_NORM);
    }

    std::optional<bool> isMuted() override
    {
        const SinkState state = read();
        if (!state.found)
            return std::nullopt;
        return state.muted;
    }

    bool setVolume(double volume) override
    {
        SinkState state = read();
        if (!state.found || state.volume.channels == 0 || volume < 0)
            return false;
        const auto target = pa_volume_t(std::min<double>(volume * PA_VOLUME_NORM + 0.5, PA_VOLUME_MAX));
        // Scaling keeps the balance between the channels.
        pa_cvolume_scale(&state.volume, target);
        return acknowledge(pa_context_set_sink_volume_by_name(m_connection->context(), m_name.c_str(),
                                                              &state.volume, &PulseSink::onSuccess, &m_success));
    }

    bool setMuted(bool muted) override
    {
        return acknowledge(pa_context_set_sink_mute_by_name(m_connection->context(), m_name.c_str(), muted ? 1 : 0,
                                                            &PulseSink::onSuccess, &m_success));
    }

private:
    static void onSuccess(pa_context *, int success, void *userdata) { *static_cast<int *>(userdata) = success; }

    static void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *userdata)
    {
        if (eol || !info)
            return;
        auto *state = static_cast<SinkState *>(userdata);
        state->found = true;
        state->volume = info->volume;
        state->muted = info->mute != 0;
    }

    SinkState read()
    {
        SinkState state;
        if (!m_connection->wait(pa_context_get_sink_info_by_name(m_connection->context(), m_name.c_str(),
                                                                 &PulseSink::onSinkInfo, &state)))
            return {};
        return state;
    }

    bool acknowledge(pa_operation *operation)
    {
        m_success = 0;
        return m_connection->wait(operation) && m_success != 0;
    }

    std::unique_ptr<Connection> m_connection;
    std::string m_name;
    int m_success = 0;
};

void onServerInfo(pa_context *, const pa_server_info *info, void *userdata)
{
    if (info && info->default_sink_name)
        *static_cast<std::string *>(userdata) = info->default_sink_name;
}

} // namespace

PulseAudioOutput::PulseAudioOutput(std::chrono::milliseconds timeout, EnvironmentRead readEnvironment)
    : m_timeout(timeout)
    , m_readEnvironment(std::move(readEnvironment))
{
}

std::unique_ptr<AudioOutput::Device> PulseAudioOutput::defaultOutput()
{
    auto connection = std::make_unique<Connection>(m_timeout, m_readEnvironment);
    if (!connection->isReady())
        return nullptr;
    std::string sink;
    if (!connection->wait(pa_context_get_server_info(connection->context(), &onServerInfo, &sink)) || sink.empty())
        return nullptr;
    return std::make_unique<PulseSink>(std::move(connection), std::move(sink));
}

} // namespace brimtile
