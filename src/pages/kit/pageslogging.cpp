/*
 * Defines the logging category that lcPages messages are filtered by.
 */
#include "pageslogging.h"

namespace brimtile {

Q_LOGGING_CATEGORY(lcPages, "brimtile.pages")

} // namespace brimtile
