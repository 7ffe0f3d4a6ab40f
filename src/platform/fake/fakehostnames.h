/*
 * Returns two settable optionals as the computer's names; both start empty, so an unset name reads
 * as nothing.
 */
#pragma once

#include "platform/hostnames.h"

namespace brimtile {

// Host names a test chooses.
class FakeHostNames final : public HostNames {
public:
    std::optional<QString> computerName() const override { return computer; }
    std::optional<QString> localHostName() const override { return local; }

    std::optional<QString> computer;
    std::optional<QString> local;
};

} // namespace brimtile
