pragma Singleton
import QtQuick

// The look's colours that follow the colour scheme; each window's engine
// sets dark from its appearance. (Text sizes are written where they are used:
// body 13, subheadline 11, caption 10.)
QtObject {
    property bool dark: false

    readonly property color primary: dark ? Qt.rgba(1, 1, 1, 0.92) : Qt.rgba(0, 0, 0, 0.85)
    // Readable (4.5:1) on every surface below, also as placeholder text.
    readonly property color secondary: dark ? Qt.rgba(1, 1, 1, 0.58) : Qt.rgba(0, 0, 0, 0.6)
    readonly property color quaternaryFill: dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.05)
    readonly property color separator: dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.1)
    readonly property color sidebarBackground: dark ? "#1e1e20" : "#ececee"
    // The page area in the light scheme (the dark one is the palette's
    // windowBackground).
    readonly property color lightDetailBackground: "#f7f7f8"
    readonly property color selectionFill: dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.08)
    // What floats over the window: popups, lists, menus, dialogs, tool tips.
    // In the dark scheme one step above the window, never a light box.
    readonly property color surface: dark ? "#242427" : "white"
    // Push buttons and pop-up pickers at rest.
    readonly property color buttonFill: dark ? "#36363a" : "white"
    // Text fields and areas.
    readonly property color fieldFill: dark ? "#1d1d20" : "white"
    // Text of a button that destroys something, and the fill of a
    // confirmation's destroying button (white text).
    readonly property color destructiveText: dark ? "#ff8a80" : "#d70015"
    readonly property color destructiveFill: "#d70015"
    // Links and violet text: accentViolet lightened in the dark scheme and
    // deepened in the light one, so that it reads at 4.5:1.
    readonly property color link: dark ? "#a796ff" : "#5a3fe8"

    // The primary colour at opacity.
    function primaryAt(opacity) {
        return dark ? Qt.rgba(1, 1, 1, opacity) : Qt.rgba(0, 0, 0, opacity)
    }
}
