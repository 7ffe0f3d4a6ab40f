/*
 * Keeps an in-memory log of key presses and releases, both passed through one recorder that checks
 * the refused set first.
 */
#pragma once

#include <QSet>
#include <QStringList>

#include "platform/keyinjector.h"

namespace brimtile {

// Records "down:<keysym>" and "up:<keysym>" (hex); keys in refused fail.
class FakeKeyInjector final : public KeyInjector {
public:
    bool available = true;
    bool flushWorks = true;
    QSet<quint32> refused;
    QStringList events;

    bool isAvailable() override { return available; }
    bool keyDown(quint32 keysym) override { return record(QStringLiteral("down:"), keysym); }
    bool keyUp(quint32 keysym) override { return record(QStringLiteral("up:"), keysym); }
    bool flush() override { return flushWorks; }

    // Lowercase hex with no prefix or padding: pressing 0xff0d is logged as "down:ff0d".
    static QString name(quint32 keysym) { return QString::number(keysym, 16); }

private:
    bool record(const QString &what, quint32 keysym)
    {
        // A refused key returns before the append, so it leaves no entry in events.
        if (refused.contains(keysym))
            return false;
        events << what + name(keysym);
        return true;
    }
};

} // namespace brimtile
