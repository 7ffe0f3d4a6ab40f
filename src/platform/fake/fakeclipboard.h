#pragma once

#include <optional>

#include "platform/clipboard.h"

namespace brimtile {

// Keeps the text in memory; works is false for a desktop that refuses,
// background says what a copy from the background comes to (the text is
// kept only when it is Copied).
class FakeClipboard final : public Clipboard {
public:
    bool works = true;
    Outcome background = Outcome::Copied;
    std::optional<QString> text;

    bool setText(const QString &value) override
    {
        if (!works)
            return false;
        text = value;
        return true;
    }
    void setTextFromBackground(const QString &value, Done done) override
    {
        if (background == Outcome::Copied && !setText(value)) {
            done(Outcome::Failed);
            return;
        }
        done(background);
    }
};

} // namespace brimtile
