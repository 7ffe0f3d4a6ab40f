/*
 * Defines the logging category that the shell code logs through.
 */
#include "shell/shelllogging.h"

namespace brimtile {

Q_LOGGING_CATEGORY(lcShell, "marlo.brimtile.shell")

} // namespace brimtile
