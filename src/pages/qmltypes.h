#pragma once

// What the Brimtile.Pages QML module registers that cannot declare itself:
// types of libraries that do not link Qt Qml. Every type of the module
// declares itself in its own header (QML_ELEMENT).

#include <QtQml/qqml.h>

#include "claude/claudecodewatch.h"

namespace brimtile {

struct ClaudeCodeWatchForeign {
    Q_GADGET
    QML_FOREIGN(brimtile::ClaudeCodeWatch)
    QML_NAMED_ELEMENT(ClaudeCodeWatch)
    QML_UNCREATABLE("made by the window model")
};

} // namespace brimtile
