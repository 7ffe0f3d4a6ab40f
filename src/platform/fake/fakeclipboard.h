#pragma once

#include <optional>

#include "platform/clipboard.h"

namespace brimtile {

// Keeps the text in memory; works is false for a desktop that refuses,
// reaches false for one that gives a background app no clipboard.
class FakeClipboard final : public Clipboard {
public:
    bool works = true;
    bool reaches = true;
    std::optional<QString> text;

    bool setText(const QString &value) override
    {
        if (!works)
            return false;
        text = value;
        return true;
    }
    bool reachesOtherApps() const override { return reaches; }
};

} // namespace brimtile
