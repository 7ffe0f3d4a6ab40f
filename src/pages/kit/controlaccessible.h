#pragma once

namespace brimtile {

// Gives the windows' controls and editable text items (TextInput,
// TextField, TextEdit, TextArea) an accessible face, ahead of Qt Quick's
// own, with what that face leaves out:
// - a disabled control reads as disabled (not sensitive), so a screen
//   reader does not offer a button that does nothing;
// - an editable text item offers the interface for editing text, so
//   assistive tools (voice control, screen readers) can set a field's text
//   as the desktop's accessibility bus asks (EditableText.SetTextContents,
//   InsertText, DeleteText). The edits go through the item's own insert and
//   remove, as typing would, so everything that follows the field's text
//   follows them too. A read-only or disabled item offers no editing.
// Everything else is Qt Quick's. Installing it again does nothing.
void installControlAccessibility();

} // namespace brimtile
