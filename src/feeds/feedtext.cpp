/*
 * Cleans posted texts, tests the syntax of ids, kinds and states, and resolves icon names for the
 * feed store. The tests accept ASCII only and return a plain yes or no, while cleaning and icon
 * lookup return nothing when no usable value is left.
 */
#include "feeds/feedtext.h"

#include <QTextBoundaryFinder>

#include "base/iconcatalog.h"

namespace brimtile {

namespace {

// Compares code ranges because QChar's own tests would also accept letters and digits of other
// scripts.
bool isLowerOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

bool isUpper(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z';
}

bool isDashOrUnderscore(QChar c)
{
    return c == u'-' || c == u'_';
}

// True for an empty range, so callers refuse empty text first.
template <typename Allowed>
bool allOf(const QString &text, qsizetype from, Allowed allowed)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (!allowed(text.at(i)))
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> cleanFeedText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Each grapheme takes at least one UTF-16 unit: short texts need no count.
    if (trimmed.size() <= kMaxFeedTextLength)
        return trimmed;
    // Cuts at whole graphemes, so a letter followed by a combining accent counts once and is never
    // split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    int count = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++count == kMaxFeedTextLength) {
            return trimmed.left(finder.position());
        }
    }
    return trimmed;
}

// The first character is tested apart from the rest: "a@b" passes, "@b" does not.
bool isFeedSourceId(const QString &text)
{
    if (text.isEmpty() || text.size() > 32 || !isLowerOrDigit(text.at(0)))
        return false;
    return allOf(text, 1, [](QChar c) { return isLowerOrDigit(c) || c == u'.' || c == u'_' || c == u'@' || c == u'-'; });
}

bool isFeedItemId(const QString &text)
{
    if (text.isEmpty() || text.size() > 32)
        return false;
    return allOf(text, 0, [](QChar c) { return isLowerOrDigit(c) || isDashOrUnderscore(c); });
}

bool isFeedActivityId(const QString &text)
{
    if (text.isEmpty() || text.size() > 64)
        return false;
    return allOf(text, 0, [](QChar c) { return isLowerOrDigit(c) || isUpper(c) || isDashOrUnderscore(c); });
}

bool isFeedIconName(const QString &text)
{
    if (text.isEmpty() || text.size() > 48)
        return false;
    return allOf(text, 0, [](QChar c) { return isLowerOrDigit(c) || isDashOrUnderscore(c); });
}

bool isFeedItemKind(const QString &text)
{
    return text == u"percent" || text == u"text";
}

bool isFeedActivityState(const QString &text)
{
    return text == u"idle" || text == u"working" || text == u"waiting" || text == u"done" || text == u"ended";
}

// An exact name wins over an alias, so a listed icon is never redirected.
std::optional<QString> feedIcon(const std::optional<QString> &name, const IconCatalog &icons)
{
    if (!name || !isFeedIconName(*name))
        return std::nullopt;
    if (icons.nameSet().contains(*name))
        return *name;
    if (auto glyph = IconCatalog::alias(*name))
        return glyph;
    // Without a listed icon folder no name can be told missing: keep it.
    if (!icons.isListed())
        return *name;
    return std::nullopt;
}

} // namespace brimtile
