pragma Singleton
import QtQuick

// The look's colours that follow the colour scheme; the main window sets
// dark from its appearance. (Text sizes are written where they are used:
// body 13, subheadline 11, caption 10.)
QtObject {
    property bool dark: false

    readonly property color primary: dark ? Qt.rgba(1, 1, 1, 0.92) : Qt.rgba(0, 0, 0, 0.85)
    readonly property color secondary: dark ? Qt.rgba(1, 1, 1, 0.55) : Qt.rgba(0, 0, 0, 0.5)
    readonly property color quaternaryFill: dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.05)
    readonly property color separator: dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.1)
    readonly property color sidebarBackground: dark ? "#1e1e20" : "#ececee"
    // The page area in the light scheme (the dark one is the palette's
    // windowBackground).
    readonly property color lightDetailBackground: "#f7f7f8"
    readonly property color selectionFill: dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.08)

    // The primary colour at opacity.
    function primaryAt(opacity) {
        return dark ? Qt.rgba(1, 1, 1, opacity) : Qt.rgba(0, 0, 0, opacity)
    }
}
