#pragma once

#include <optional>

#include "platform/clipboard.h"

namespace brimtile {

// Keeps the text in memory; works is false for a desktop that refuses.
class FakeClipboard final : public Clipboard {
public:
    bool works = true;
    std::optional<QString> text;

    bool setText(const QString &value) override
    {
        if (!works)
            return false;
        text = value;
        return true;
    }
};

} // namespace brimtile
