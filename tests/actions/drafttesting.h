#pragma once

#include <functional>

#include "actions/buttondraft.h"

namespace brimtile::test {

// A draft of kind labelled "Botão", then changed by edit.
inline ButtonDraft draftOf(ButtonDraft::Kind kind, const std::function<void(ButtonDraft &)> &edit = {})
{
    ButtonDraft d;
    d.label = QStringLiteral("Botão");
    d.kind = kind;
    if (edit)
        edit(d);
    return d;
}

} // namespace brimtile::test
