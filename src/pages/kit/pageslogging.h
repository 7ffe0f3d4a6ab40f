/*
 * Declares the lcPages logging category so that several sources can share it.
 */
#pragma once

#include <QLoggingCategory>

namespace brimtile {

Q_DECLARE_LOGGING_CATEGORY(lcPages)

} // namespace brimtile
