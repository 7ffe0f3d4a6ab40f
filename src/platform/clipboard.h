#pragma once

#include <functional>

#include <QString>

namespace brimtile {

// The desktop's clipboard.
class Clipboard {
public:
    // What a copy made from the background came to.
    enum class Outcome {
        Copied,           // the text is on the clipboard that the other apps paste from (read back)
        NotOnThisDesktop, // the desktop gives an app in the background no way to set that clipboard
        MissingProgram,   // the desktop allows it, but the program that does it is not installed
        Failed,           // it was tried and did not take
    };
    using Done = std::function<void(Outcome)>;

    virtual ~Clipboard() = default;

    // Replaces the clipboard's content with plain text, for a window of the
    // app that has the focus. True only when the text really is on the
    // clipboard afterwards (read back).
    virtual bool setText(const QString &text) = 0;

    // Replaces the clipboard's content with plain text while another app has
    // the focus (a deck's tap, the tray menu), so that the focused app can
    // paste it. done is called once, on the main thread, possibly before
    // this returns; it answers Copied only when the text was read back.
    virtual void setTextFromBackground(const QString &text, Done done)
    {
        done(setText(text) ? Outcome::Copied : Outcome::Failed);
    }
};

} // namespace brimtile
