#pragma once

namespace brimtile {

// Live facts about the machine that decide whether some deck items are shown.
// Each answer is read afresh on every call and is cheap enough to ask every
// couple of seconds on the main thread.
class MachineState {
public:
    virtual ~MachineState() = default;

    // A battery is present and no external supply (mains, USB, wireless) is
    // online. False on a machine without a battery.
    virtual bool isOnBattery() const = 0;

    // A usable local network is up: a Wi-Fi or wired Ethernet interface of
    // real hardware (not a bridge, tunnel or other virtual link) is up.
    virtual bool isNetworkUp() const = 0;

    // An external display that can take input-switch commands is connected:
    // a DisplayPort, HDMI or DVI connector reports a connected monitor. No
    // display channel is probed here; the switch itself checks when it runs.
    virtual bool hasSwitchableMonitor() const = 0;
};

} // namespace brimtile
