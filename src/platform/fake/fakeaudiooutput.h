#pragma once

#include <optional>

#include "platform/audiooutput.h"

namespace brimtile {

// A default output held in memory. present false: no output at all;
// volume or muted empty: the device lacks that control; the refuse flags
// make writes fail.
class FakeAudioOutput final : public AudioOutput {
public:
    bool present = true;
    std::optional<double> volume = 0.5;
    std::optional<bool> muted = false;
    bool refuseVolume = false;
    bool refuseMute = false;
    int writes = 0;

    std::unique_ptr<Device> defaultOutput() override
    {
        if (!present)
            return nullptr;
        return std::make_unique<FakeDevice>(*this);
    }

private:
    class FakeDevice final : public Device {
    public:
        explicit FakeDevice(FakeAudioOutput &owner)
            : m_owner(owner)
        {
        }
        std::optional<double> volume() override { return m_owner.volume; }
        std::optional<bool> isMuted() override { return m_owner.muted; }
        bool setVolume(double value) override
        {
            if (!m_owner.volume || m_owner.refuseVolume)
                return false;
            ++m_owner.writes;
            m_owner.volume = value;
            return true;
        }
        bool setMuted(bool value) override
        {
            if (!m_owner.muted || m_owner.refuseMute)
                return false;
            ++m_owner.writes;
            m_owner.muted = value;
            return true;
        }

    private:
        FakeAudioOutput &m_owner;
    };
};

} // namespace brimtile
