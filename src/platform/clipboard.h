#pragma once

#include <QString>

namespace brimtile {

// The desktop's clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces the clipboard's content with plain text. True only when the
    // text really is on the clipboard afterwards (read back).
    virtual bool setText(const QString &text) = 0;
};

} // namespace brimtile
