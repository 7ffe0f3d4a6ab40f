// The accessible face of the windows' controls and text fields, read and
// driven through QAccessible as the desktop's accessibility bus does, over a
// small window of the kinds of items the windows use.

#include <gtest/gtest.h>

#include <memory>

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include "controlaccessible.h"
#include "pages/pagestesting.h"
#include "support/testsupport.h"

namespace brimtile {
namespace {

// The presses counter tells the handlers apart: the "save" button adds 1 and "row" adds 10, so a
// total of 11 means one press of each. The other items are there for contrast: "emoji" has a role
// but no handler, "ignored" is hidden from the tree, and "plain" has no Accessible properties yet
// holds a control that does. Both handlers of "toggle" flip the same property, which its checked
// state follows. The order of the items matters too, as one test compares the group's children in
// sequence.
const char kWindow[] = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 400; height: 300
    property int presses: 0
    Rectangle {
        objectName: "group"
        width: 300; height: 200
        Accessible.role: Accessible.Grouping
        Accessible.name: "Grupo"
        Item {
            Button {
                objectName: "save"
                text: "Criar"
                enabled: false
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.description: "Cria o botão"
                Accessible.onPressAction: presses++
            }
            Rectangle {
                objectName: "row"
                y: 60; width: 20; height: 20
                Accessible.role: Accessible.ListItem
                Accessible.name: "Geral"
                Accessible.onPressAction: presses += 10
            }
            Rectangle {
                objectName: "emoji"
                y: 60; x: 30; width: 20; height: 20
                Accessible.role: Accessible.ListItem
                Accessible.name: "Sorriso"
            }
            Rectangle {
                objectName: "ignored"
                Accessible.role: Accessible.Button
                Accessible.name: "Escondido"
                Accessible.ignored: true
            }
            Rectangle {
                objectName: "plain"
                y: 40; width: 10; height: 10
                Rectangle {
                    objectName: "toggle"
                    width: 20; height: 20
                    property bool on: false
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: "Manter acordado"
                    Accessible.checkable: true
                    Accessible.checked: on
                    Accessible.onToggleAction: on = !on
                    Accessible.onPressAction: on = !on
                }
            }
        }
        TextField {
            objectName: "field"
            y: 80; width: 200
            Accessible.role: Accessible.EditableText
            Accessible.name: "Nome"
        }
        TextField {
            objectName: "locked"
            y: 120; width: 200
            text: "fixo"
            readOnly: true
            Accessible.role: Accessible.EditableText
            Accessible.name: "Fixo"
        }
        TextEdit {
            objectName: "area"
            y: 160; width: 200; height: 40
            text: "uma\nduas"
            Accessible.role: Accessible.EditableText
            Accessible.name: "Texto"
        }
    }
})";

// Holds the window above and the engine that runs it, with the engine declared first so that it
// outlives the window. If the QML fails to load, the window stays null, and both lookups
// dereference it, so each test asserts the window before anything else.
struct Fixture {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    Fixture()
    {
        // The accessibility support is installed before the window is created, so no item exists
        // or is asked for its face ahead of it.
        installControlAccessibility(engine);
        QQmlComponent component(&engine);
        component.setData(kWindow, QUrl());
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        EXPECT_TRUE(window) << qPrintable(component.errorString());
        if (!window)
            return;
        window->show();
        // The tests read visibility and screen rectangles, which mean little until the window is
        // really shown.
        EXPECT_TRUE(test::waitUntil([&] { return window->isExposed(); }));
    }

    QQuickItem *item(const char *name) const { return test::findItem(window->contentItem(), QLatin1String(name)); }
    // Gives null for an item without an accessible face. The interface belongs to QAccessible's
    // cache, so callers must not delete it.
    QAccessibleInterface *face(const char *name) const { return QAccessible::queryAccessibleInterface(item(name)); }
};

TEST(ControlAccessible, ReadsTheRoleNameAndStatesTheQmlGives)
{
    Fixture f;
    ASSERT_TRUE(f.window);
    struct Case {
        const char *item;
        QAccessible::Role role;
        const char *name;
    };
    const Case cases[] = {
        {"save", QAccessible::Button, "Criar"},
        {"toggle", QAccessible::CheckBox, "Manter acordado"},
        {"field", QAccessible::EditableText, "Nome"},
        {"area", QAccessible::EditableText, "Texto"},
    };
    for (const Case &c : cases) {
        // The loop runs the same checks for several items, so the trace adds the item's name to a
        // failure message.
        SCOPED_TRACE(c.item);
        QAccessibleInterface *face = f.face(c.item);
        // A null face ends the whole test, the remaining cases included, because the lines below
        // dereference it.
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), c.role);
        EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_FALSE(face->state().invisible);
        EXPECT_TRUE(face->rect().isValid());
        EXPECT_EQ(face->window(), f.window.get());
    }
    EXPECT_EQ(f.face("save")->text(QAccessible::Description), QStringLiteral("Cria o botão"));
    // For a text item the value is its content, line break included, while its name stays the
    // label given in QML.
    EXPECT_EQ(f.face("area")->text(QAccessible::Value), QStringLiteral("uma\nduas"));
    EXPECT_TRUE(f.face("toggle")->state().checkable);
    EXPECT_FALSE(f.face("toggle")->state().checked);
    EXPECT_TRUE(f.face("field")->state().focusable);
    EXPECT_FALSE(f.face("field")->state().focused);
    // Focus is moved on the item itself, and the state is then read afresh, which shows that the
    // face follows the item.
    f.item("field")->forceActiveFocus();
    EXPECT_TRUE(f.face("field")->state().focused);
}

TEST(ControlAccessible, ADisabledControlReadsDisabledAndNotFocusable)
{
    Fixture f;
    ASSERT_TRUE(f.window);
    // The same interface is kept across the change below, so the test also shows that the state
    // and the action names are worked out when asked for, not stored when the face was made.
    QAccessibleInterface *save = f.face("save");
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->state().disabled);
    EXPECT_FALSE(save->state().focusable);
    // The focus action has to agree with the focusable state: a control that cannot take focus
    // must not offer it.
    EXPECT_FALSE(save->actionInterface()->actionNames().contains(QAccessibleActionInterface::setFocusAction()));

    f.item("save")->setEnabled(true);
    EXPECT_FALSE(save->state().disabled);
    EXPECT_TRUE(save->state().focusable);
    EXPECT_TRUE(save->actionInterface()->actionNames().contains(QAccessibleActionInterface::setFocusAction()));

    // A text field that is disabled offers no editing.
    f.item("field")->setEnabled(false);
    EXPECT_TRUE(f.face("field")->state().disabled);
    // The interface is asked for again after the field is disabled, and a null answer is how a
    // face says that its text cannot be edited.
    EXPECT_EQ(f.face("field")->editableTextInterface(), nullptr);
}

TEST(ControlAccessible, ActionsGoThroughTheItemsAccessibleHandlers)
{
    Fixture f;
    ASSERT_TRUE(f.window);
    const QString press = QAccessibleActionInterface::pressAction();
    const QString toggleName = QAccessibleActionInterface::toggleAction();
    const QString focus = QAccessibleActionInterface::setFocusAction();

    // A disabled button is not pressed; enabled, its handler runs.
    QAccessibleActionInterface *save = f.face("save")->actionInterface();
    ASSERT_NE(save, nullptr);
    // The button starts out disabled in the QML, so this call must leave the counter at 0.
    save->doAction(press);
    EXPECT_EQ(f.window->property("presses").toInt(), 0);
    f.item("save")->setEnabled(true);
    EXPECT_TRUE(save->actionNames().contains(press));
    EXPECT_TRUE(save->actionNames().contains(focus));
    save->doAction(press);
    // The count is 1 and not 2, so the press made while the button was disabled was dropped and
    // not kept for later.
    EXPECT_EQ(f.window->property("presses").toInt(), 1);

    // A role that has no action of its own offers the ones its QML handles.
    EXPECT_EQ(f.face("row")->actionInterface()->actionNames(), QStringList{press});
    f.face("row")->actionInterface()->doAction(press);
    // The earlier 1 plus the row's 10 gives 11, so the row's handler ran once and the button's did
    // not run again.
    EXPECT_EQ(f.window->property("presses").toInt(), 11);
    // This item has the same role as the row but no handler, so its list is empty.
    EXPECT_EQ(f.face("emoji")->actionInterface()->actionNames(), QStringList{});

    QAccessibleInterface *toggle = f.face("toggle");
    // The list is compared whole, with its order and repeats: toggle, press and focus come first,
    // then press and toggle again for the two handlers in the QML. Removing the duplicates would
    // break this check.
    EXPECT_EQ(toggle->actionInterface()->actionNames(), (QStringList{toggleName, press, focus, press, toggleName}));
    // Both actions flip the same property, so toggle turns it on and press turns it off again.
    toggle->actionInterface()->doAction(toggleName);
    EXPECT_TRUE(toggle->state().checked);
    toggle->actionInterface()->doAction(press);
    EXPECT_FALSE(toggle->state().checked);

    f.face("field")->actionInterface()->doAction(focus);
    EXPECT_TRUE(f.item("field")->hasActiveFocus());
}

TEST(ControlAccessible, ATextFieldIsEditedThroughItsOwnInsertAndRemove)
{
    Fixture f;
    ASSERT_TRUE(f.window);
    QAccessibleInterface *field = f.face("field");
    ASSERT_NE(field, nullptr);
    QAccessibleEditableTextInterface *edit = field->editableTextInterface();
    ASSERT_NE(edit, nullptr);
    // The signal is named by string because the item is known here just as a QQuickItem, which has
    // no textChanged of its own to point to.
    QSignalSpy changed(f.item("field"), SIGNAL(textChanged()));

    // The field is empty, so the range replaced is 0 to 0 and the call amounts to an insertion.
    edit->replaceText(0, field->textInterface()->characterCount(), QStringLiteral("Live de domingo"));
    EXPECT_EQ(f.item("field")->property("text").toString(), QStringLiteral("Live de domingo"));
    // The end position is exclusive. The text has 15 characters, so removing 4 to 15 leaves
    // "Live", and the insertion at 4 then lands at its end.
    edit->deleteText(4, 15);
    edit->insertText(4, QStringLiteral("!"));
    EXPECT_EQ(f.item("field")->property("text").toString(), QStringLiteral("Live!"));
    EXPECT_EQ(field->textInterface()->text(0, field->textInterface()->characterCount()), QStringLiteral("Live!"));
    // Three edits must give at least three signals. The count is not exact, which leaves room for
    // a replacement that signals its removal and its insertion separately.
    EXPECT_GE(changed.count(), 3);

    // The text interface reads the field as a screen reader does.
    QAccessibleTextInterface *text = field->textInterface();
    text->setSelection(0, 1, 3);
    // Both start at -1, a value no selection has, so a call that leaves them unset fails the
    // comparison. The range 1 to 3 covers the "iv" of "Live!".
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 3));
    EXPECT_EQ(text->selectionCount(), 1);
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    text->setCursorPosition(2);
    EXPECT_EQ(text->cursorPosition(), 2);
    // Both rectangles are in screen coordinates. The centre of the character is tested rather than
    // its whole box, which may reach past the field's edge.
    EXPECT_TRUE(field->rect().contains(text->characterRect(1).center()));

    // A multi-line TextEdit, the same way.
    QAccessibleInterface *area = f.face("area");
    ASSERT_TRUE(area && area->editableTextInterface());
    // Position 3 is just before the line break, so the addition belongs to the first line.
    area->editableTextInterface()->insertText(3, QStringLiteral(" e"));
    EXPECT_EQ(f.item("area")->property("text").toString(), QStringLiteral("uma e\nduas"));
    int lineStart = -1, lineEnd = -1;
    // After the insertion the second line starts at 6, so offset 8 is the "a" of "duas". The whole
    // line is expected back, without the break before it.
    EXPECT_EQ(area->textInterface()->textAtOffset(8, QAccessible::LineBoundary, &lineStart, &lineEnd),
              QStringLiteral("duas"));

    // A read-only field reads but offers no editing.
    QAccessibleInterface *locked = f.face("locked");
    ASSERT_NE(locked, nullptr);
    // The editing interface is withheld, yet the text interface still works, so a read-only field
    // can be read out.
    EXPECT_EQ(locked->editableTextInterface(), nullptr);
    EXPECT_EQ(locked->textInterface()->text(0, 4), QStringLiteral("fixo"));
}

TEST(ControlAccessible, TheTreeLeavesOutWhatQtQuickLeavesOut)
{
    Fixture f;
    ASSERT_TRUE(f.window);
    // An item with no Accessible object has no face; an ignored one is no
    // one's child.
    EXPECT_EQ(f.face("plain"), nullptr);

    // The items between a control and the nearest item in the tree above it
    // are skipped both ways.
    QAccessibleInterface *group = f.face("group");
    ASSERT_NE(group, nullptr);
    QAccessibleInterface *toggle = f.face("toggle");
    ASSERT_NE(toggle, nullptr);
    // Two items lie between the toggle and the group, the "plain" rectangle and an unnamed item,
    // and neither has a face. The child lookups below must agree with this parent.
    EXPECT_EQ(toggle->parent(), group);
    EXPECT_EQ(f.face("save")->parent(), group);
    QStringList children;
    for (int i = 0; i < group->childCount(); ++i)
        children << group->child(i)->text(QAccessible::Name);
    // The order is that of the QML and not of the screen: "Manter acordado" sits higher than
    // "Geral" but is declared after it. The ignored "Escondido" does not appear.
    EXPECT_EQ(children, (QStringList{"Criar", "Geral", "Sorriso", "Manter acordado", "Nome", "Fixo", "Texto"}));
    EXPECT_EQ(group->indexOfChild(toggle), 3);
    // The group is the topmost item with a face, so its parent is the face of the window itself.
    EXPECT_EQ(group->parent(), QAccessible::queryAccessibleInterface(f.window.get()));
    EXPECT_EQ(toggle->childCount(), 0);

    // Ignoring a control later takes it out of its parent's children.
    QQmlProperty(f.item("save"), QStringLiteral("Accessible.ignored"), qmlContext(f.item("save"))).write(true);
    // The group's interface is the one fetched earlier, so its children must be counted anew at
    // each call. With the first child gone, 7 become 6 and the toggle moves from index 3 to 2.
    EXPECT_EQ(group->childCount(), 6);
    EXPECT_EQ(group->indexOfChild(toggle), 2);
}

} // namespace
} // namespace brimtile
