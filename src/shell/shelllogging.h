#pragma once

#include <QLoggingCategory>

namespace brimtile {

// The app's start, hand-over between instances and quit.
Q_DECLARE_LOGGING_CATEGORY(lcShell)

} // namespace brimtile
