/*
 * Defines the logging category object that the header only declares.
 */
#include "base/logging.h"

namespace brimtile {

Q_LOGGING_CATEGORY(lcData, "marlo.brimtile.dados")

} // namespace brimtile
