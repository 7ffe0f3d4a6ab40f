/*
 * Serves three machine facts from plain fields, and each query adds one to its own counter before
 * returning.
 */
#pragma once

#include "platform/machinestate.h"

namespace brimtile {

// Answers what the test sets and counts the questions asked.
class FakeMachineState final : public MachineState {
public:
    bool onBattery = false;
    bool networkUp = true;
    bool switchableMonitor = false;

    // Mutable because the const queries raise them; reading the answer fields directly leaves them
    // unchanged.
    mutable int batteryReads = 0;
    mutable int networkReads = 0;
    mutable int monitorReads = 0;

    bool isOnBattery() const override
    {
        ++batteryReads;
        return onBattery;
    }
    bool isNetworkUp() const override
    {
        ++networkReads;
        return networkUp;
    }
    bool hasSwitchableMonitor() const override
    {
        ++monitorReads;
        return switchableMonitor;
    }
};

} // namespace brimtile
