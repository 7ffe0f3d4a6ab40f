#pragma once

#include <optional>

#include <QString>

namespace brimtile {

class IconCatalog;

// The limits that posts enforce.
inline constexpr int kMaxFeedSources = 8;
inline constexpr int kMaxFeedItems = 12;
inline constexpr int kMaxFeedLines = 4;
inline constexpr int kMaxFeedActivities = 16;
inline constexpr int kMaxFeedTextLength = 60; // user-perceived characters
inline constexpr double kDefaultActivityTtl = 86400;
inline constexpr double kEndedActivityTtl = 60;

// A text as stored: white space and line breaks trimmed from both ends, then
// cut to its first 60 user-perceived characters (grapheme clusters). An
// empty result is nothing.
std::optional<QString> cleanFeedText(const QString &text);

// Whole-string identifier checks (ASCII, case-sensitive, no trimming).
bool isFeedSourceId(const QString &text); // [a-z0-9][a-z0-9._@-]{0,31}
bool isFeedItemId(const QString &text); // [a-z0-9_-]{1,32}, also group ids
bool isFeedActivityId(const QString &text); // [A-Za-z0-9_-]{1,64}
bool isFeedIconName(const QString &text); // [a-z0-9_-]{1,48}

bool isFeedItemKind(const QString &text); // "percent" or "text"
bool isFeedActivityState(const QString &text); // idle, working, waiting, done, ended

// The icon a post names, as a name of the icon catalogue: the name itself
// when the catalogue has it, the name an older alias maps to, else nothing.
std::optional<QString> feedIcon(const std::optional<QString> &name, const IconCatalog &icons);

} // namespace brimtile
