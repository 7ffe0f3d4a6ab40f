#pragma once

#include <QString>

// Where the Claude Code page's numbers come from and where its choices go:
// the feed group the scripts post under, and the deck-settings keys of the
// Claude Code widget and of the separate sessions widget.
namespace brimtile::claudepage {

inline const QString kGroup = QStringLiteral("claude-code");
inline const QString kGroupKey = QStringLiteral("group:claude-code");
inline const QString kSessionsKey = QStringLiteral("sessions:claude-code");

} // namespace brimtile::claudepage
