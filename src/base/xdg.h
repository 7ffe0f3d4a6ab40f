#pragma once

#include <QString>

namespace brimtile {

// The user's data folder of the XDG base directories: $XDG_DATA_HOME when it
// is an absolute path, else ~/.local/share; without a trailing slash.
QString xdgDataHome();

} // namespace brimtile
