#pragma once

#include "platform/colorscheme.h"

namespace brimtile {

// A desktop whose preference the test sets; unsettled until it does.
class FakeColorScheme final : public ColorScheme {
public:
    void set(Preference preference) { setPreference(preference); }
    void settleWithoutAnswer() { settle(); }
};

} // namespace brimtile
