#pragma once

#include <QLoggingCategory>

namespace brimtile {

// The app's stored data and its start-up migration.
Q_DECLARE_LOGGING_CATEGORY(lcData)

} // namespace brimtile
