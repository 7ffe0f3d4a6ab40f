/*
 * Runs a copy button's short-lived copied state: a click writes the clipboard, the first one
 * schedules a revert, and a generation counter tells a current revert from a stale one.
 */
#include "copyfeedback.h"

#include <chrono>

#include "platform/clipboard.h"
#include "base/clock.h"

namespace brimtile {

CopyFeedback::CopyFeedback(Clipboard &clipboard, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clipboard(clipboard)
    , m_clock(clock)
{
}

void CopyFeedback::copy(const QString &text)
{
    m_clipboard.setText(text);
    if (m_copied)
        return;
    setCopied(true);
    const quint64 generation = ++m_generation;
    m_clock.schedule(std::chrono::milliseconds(kRevertMs), this, [this, generation] {
        if (generation == m_generation)
            setCopied(false);
    });
}

// Makes a revert scheduled earlier do nothing, even if copy() runs again before it fires.
void CopyFeedback::reset()
{
    ++m_generation;
    setCopied(false);
}

void CopyFeedback::setCopied(bool copied)
{
    if (copied == m_copied)
        return;
    m_copied = copied;
    Q_EMIT copiedChanged();
}

} // namespace brimtile
