#pragma once

class QQmlEngine;

namespace brimtile {

// Gives every item of the windows that Qt Quick puts in the accessibility
// tree (an item with an Accessible object that does not ignore it) an
// accessible face of its own, ahead of Qt Quick's, that reads and acts as
// Qt Quick 6.4's does (role, name, description and states from the item's
// Accessible object; the role's actions and those the QML handles; the
// value of ranged roles; the text of text items; the same parent and
// children) and adds what that face leaves out:
// - a disabled item reads as disabled (not sensitive, not focusable), so a
//   screen reader does not offer a button that does nothing, and its
//   actions do nothing;
// - an editable text item (TextInput, TextField, TextEdit, TextArea) offers
//   the interface for editing text, so assistive tools (voice control,
//   screen readers) can set a field's text as the desktop's accessibility
//   bus asks (EditableText.SetTextContents, InsertText, DeleteText). The
//   edits go through the item's own insert and remove, as typing would, so
//   everything that follows the field's text follows them too. A read-only
//   or disabled item offers no editing.
// Built on Qt's public API only: the engine finds the Accessible type the
// way QML does. Installing it again does nothing.
void installControlAccessibility(QQmlEngine &engine);

} // namespace brimtile
