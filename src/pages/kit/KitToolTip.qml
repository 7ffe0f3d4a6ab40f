import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// A tool tip in the window's scheme: primary text on the floating surface.
ToolTip {
    id: control
    delay: 600
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    font.pixelSize: 12
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent | Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        objectName: "toolTipText"
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        wrapMode: Text.Wrap
        color: Styles.primary
    }
    background: PopupSurface {
        radius: 6
    }
}
