import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// The kit's pop-up picker: the chosen text and an up-down chevron on a
// button face; its list floats on the kit's surface, the chosen row ticked
// and the row under the pointer or the keys in white on violet.
ComboBox {
    id: control

    leftPadding: 10
    rightPadding: 30
    implicitHeight: 26
    font.pixelSize: 13
    hoverEnabled: true

    // A text input, read only: the picker measures its widest choice with it.
    contentItem: TextInput {
        objectName: "pickerText"
        text: control.displayText
        font: control.font
        color: Styles.primary
        readOnly: true
        enabled: false
        activeFocusOnTab: false
        autoScroll: false
        clip: true
        verticalAlignment: Text.AlignVCenter
    }
    indicator: MaterialIcon {
        x: control.width - width - 9
        y: (control.height - height) / 2
        width: 14
        height: 14
        name: "unfold_more"
        color: Styles.secondary
    }
    background: Rectangle {
        implicitWidth: 80
        radius: 6
        color: Styles.buttonFill
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Colors.accentViolet : Styles.separator
        Rectangle {
            anchors.fill: parent
            anchors.margins: parent.border.width
            radius: parent.radius - anchors.margins
            color: control.down || control.popup.visible ? Styles.selectionFill
                                                         : (control.hovered ? Styles.primaryAt(0.04) : "transparent")
        }
    }

    delegate: ItemDelegate {
        id: row
        readonly property int rowIndex: index
        objectName: "pickerRow_" + index
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: 26
        leftPadding: 26
        rightPadding: 10
        highlighted: control.highlightedIndex === index
        hoverEnabled: true
        font: control.font

        Accessible.role: Accessible.ListItem
        Accessible.name: text
        Accessible.selected: control.currentIndex === index

        text: Array.isArray(control.model) ? (control.textRole ? modelData[control.textRole] : modelData)
                                           : (control.textRole ? model[control.textRole] : modelData)
        contentItem: Text {
            objectName: "pickerRowText"
            text: row.text
            textFormat: Text.PlainText
            font: row.font
            color: row.highlighted ? "white" : Styles.primary
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            objectName: "pickerRowBackground"
            radius: 5
            color: row.highlighted ? Colors.accentViolet : "transparent"
            MaterialIcon {
                x: 7
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                visible: control.currentIndex === row.rowIndex
                name: "check"
                color: row.highlighted ? "white" : Styles.primary
            }
        }
    }

    popup: Popup {
        objectName: "pickerList"
        y: control.height + 3
        x: -6
        width: control.width + 12
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 320)
        padding: 4
        // Kept inside the window.
        margins: 8

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: KitScrollBar {}
        }
        background: PopupSurface {
            radius: 8
        }
    }
}
