// The button editor's text fields in the real main window, offscreen, over a
// real deck server: the draft follows a field's text however the text
// changes (typed, or set whole, as an assistive tool sets it through the
// accessibility interface), and a change of the draft does not replace what
// the user is typing.

#include <gtest/gtest.h>

#include <functional>

#include <QAccessible>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "actions/actionstore.h"
#include "base/resources.h"
#include "base/translations.h"
#include "buttoneditor.h"
#include "buttonspagemodel.h"
#include "mainwindow.h"
#include "pages/pagesdeck.h"
#include "pages/pagestesting.h"
#include "support/testsupport.h"

namespace brimtile {
namespace {

using test::findItem;

// The main window on the buttons page with the editor of a new button open.
struct EditorWindow {
    test::PagesDeck deck;
    test::PagesModels models{deck};
    MainWindow window{models.window, deck.core->pairing(), models.defaults,
                      {QStringLiteral(BRIMTILE_ICON_FOLDER), false, QStringLiteral("pt-BR"), &models.pages}};
    ButtonsPageModel *page = nullptr;
    ButtonEditorModel *editor = nullptr;

    EditorWindow()
    {
        models.window.setSection(WindowSection::buttons);
        QSignalSpy frames(&window, &MainWindow::shownFrame);
        window.show();
        EXPECT_TRUE(frames.count() > 0 || frames.wait(5000));
        QQuickItem *view = test::shownPageView(window.window());
        page = view ? view->property("page").value<ButtonsPageModel *>() : nullptr;
        if (!page)
            return;
        page->newButton();
        editor = page->editor();
        test::waitUntil([&] { return item("nameField") != nullptr; });
    }

    QQuickItem *item(const char *name) const
    {
        return findItem(window.window()->contentItem(), QLatin1String(name));
    }
};

TEST(EditorFields, TextSetWholeReachesTheDraftAndItsPreview)
{
    EditorWindow w;
    ASSERT_NE(w.editor, nullptr);
    QQuickItem *name = w.item("nameField");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(w.item("problemText")->property("text").toString(), QStringLiteral("Dê um nome ao botão."));
    EXPECT_FALSE(w.item("saveButton")->isEnabled());

    // Set whole without the focus, as an assistive tool does.
    w.item("sidebar")->forceActiveFocus();
    ASSERT_FALSE(name->hasActiveFocus());
    name->setProperty("text", QStringLiteral("Live de domingo"));
    EXPECT_EQ(w.editor->label(), QStringLiteral("Live de domingo"));
    EXPECT_EQ(w.item("editorPreview")->property("draft").toMap().value(QStringLiteral("label")).toString(),
              QStringLiteral("Live de domingo"));
    EXPECT_NE(w.item("problemText")->property("text").toString(), QStringLiteral("Dê um nome ao botão."));
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Live de domingo"));

    // The other fields of the kinds, the same way.
    struct Field {
        const char *kind;
        const char *item;
        QString (ButtonEditorModel::*read)() const;
    };
    const Field fields[] = {
        {"link", "linkField", &ButtonEditorModel::link},
        {"webhook", "webhookField", &ButtonEditorModel::webhookURL},
        {"text", "textAreaInput", &ButtonEditorModel::text},
    };
    for (const Field &field : fields) {
        SCOPED_TRACE(field.item);
        w.editor->setKind(QString::fromLatin1(field.kind));
        QQuickItem *input = w.item(field.item);
        ASSERT_NE(input, nullptr);
        input->setProperty("text", QStringLiteral("https://example.org/x"));
        EXPECT_EQ((w.editor->*field.read)(), QStringLiteral("https://example.org/x"));
    }
    // A text button with a name and a text: nothing is missing, "Criar" works.
    EXPECT_EQ(w.item("problemText")->property("text").toString(), QString());
    EXPECT_TRUE(w.item("saveButton")->isEnabled());
}

// What the desktop's accessibility bus does for EditableText.SetTextContents
// (and InsertText, DeleteText): it asks the field's accessible interface to
// edit, through the same calls as here.
TEST(EditorFields, AnAssistiveToolEditsAFieldThroughItsAccessibleInterface)
{
    EditorWindow w;
    ASSERT_NE(w.editor, nullptr);
    QQuickItem *name = w.item("nameField");
    ASSERT_NE(name, nullptr);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(name);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::EditableText);
    QAccessibleEditableTextInterface *edit = face->editableTextInterface();
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(face->textInterface(), nullptr);

    edit->replaceText(0, face->textInterface()->characterCount(), QStringLiteral("Live de domingo"));
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Live de domingo"));
    EXPECT_EQ(w.editor->label(), QStringLiteral("Live de domingo"));
    EXPECT_EQ(w.item("editorPreview")->property("draft").toMap().value(QStringLiteral("label")).toString(),
              QStringLiteral("Live de domingo"));
    EXPECT_NE(w.item("problemText")->property("text").toString(), QStringLiteral("Dê um nome ao botão."));

    edit->deleteText(4, 15);
    edit->insertText(4, QStringLiteral("!"));
    EXPECT_EQ(w.editor->label(), QStringLiteral("Live!"));
    EXPECT_EQ(face->textInterface()->text(0, face->textInterface()->characterCount()), QStringLiteral("Live!"));

    // "Criar" reads as disabled while the button lacks something (a new
    // button opens an app, still to choose), and as enabled once nothing
    // lacks.
    QAccessibleInterface *save = QAccessible::queryAccessibleInterface(w.item("saveButton"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->state().disabled);
    w.editor->setKind(QStringLiteral("link"));
    QAccessibleInterface *link = QAccessible::queryAccessibleInterface(w.item("linkField"));
    ASSERT_TRUE(link && link->editableTextInterface());
    link->editableTextInterface()->insertText(0, QStringLiteral("https://example.org"));
    EXPECT_EQ(w.editor->link(), QStringLiteral("https://example.org"));
    EXPECT_FALSE(save->state().disabled);

    // A field that cannot be edited offers no editing.
    name->setEnabled(false);
    EXPECT_EQ(face->editableTextInterface(), nullptr);
}

TEST(EditorFields, ADraftChangeLeavesWhatTheUserTypes)
{
    EditorWindow w;
    ASSERT_NE(w.editor, nullptr);
    QQuickItem *name = w.item("nameField");
    ASSERT_NE(name, nullptr);
    name->forceActiveFocus();
    for (const char key : std::string("Liv"))
        QTest::keyClick(w.window.window(), key);
    EXPECT_EQ(w.editor->label(), QStringLiteral("Liv"));

    // The draft changes while the field has the focus: the typed text stays,
    // and typing goes on from it.
    w.editor->setLabel(QStringLiteral("Outro"));
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Liv"));
    QTest::keyClick(w.window.window(), 'e');
    EXPECT_EQ(w.editor->label(), QStringLiteral("Live"));

    // Without the focus, the field shows the draft again.
    w.editor->setLabel(QStringLiteral("Outro"));
    w.item("saveButton")->forceActiveFocus();
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Outro"));
    w.editor->setLabel(QStringLiteral("Mais um"));
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Mais um"));
}

// The App and shortcut rows as the window draws them and a screen reader
// reads them: an app by its name in the window's language, a built-in
// button's missing app by its kind and as missing, a shortcut in the
// desktop's words, whatever display text was stored with it.
TEST(EditorFields, TheAppAndShortcutRowsReadAsTheDesktopNamesThem)
{
    // Applications of this test only: a notes app, no calculator.
    QTemporaryDir apps;
    QDir().mkpath(apps.filePath(QStringLiteral("applications")));
    QFile entry(apps.filePath(QStringLiteral("applications/xpad.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Xpad Notes\nName[pt_BR]=Notas do Xpad\nExec=xpad\n");
    entry.close();
    const test::ScopedEnv dataHome("XDG_DATA_HOME", apps.filePath(QStringLiteral("none")).toUtf8());
    const test::ScopedEnv dataDirs("XDG_DATA_DIRS", apps.path().toUtf8());
    const TranslationTables tables(resourcesDir());
    Translator portuguese(QString::fromLatin1(Translations::kInterfaceLanguage), tables);
    QCoreApplication::installTranslator(&portuguese);

    EditorWindow w;
    ASSERT_NE(w.page, nullptr);
    w.deck.core->actions().add(Action{QStringLiteral("s1"), QStringLiteral("Apagar linha"),
                                      Action::Icon::withGlyph(QStringLiteral("keyboard")), QStringLiteral("blue"),
                                      Action::Kind::shortcut(40, 0x60000, QStringLiteral("⌃⇧K"))});
    // The shown item of that name: the sheet of the editor before lingers
    // for a moment, hidden.
    const std::function<QQuickItem *(QQuickItem *, const QString &)> shown = [&](QQuickItem *root,
                                                                                const QString &name) -> QQuickItem * {
        if (root->objectName() == name && root->isVisible())
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = shown(child, name))
                return found;
        }
        return nullptr;
    };
    const auto item = [&](const char *name) { return shown(w.window.window()->contentItem(), QLatin1String(name)); };
    const auto accessibleName = [&](const char *name) {
        QAccessibleInterface *face = item(name) ? QAccessible::queryAccessibleInterface(item(name)) : nullptr;
        return face ? face->text(QAccessible::Name) : QStringLiteral("(not shown)");
    };
    struct Row {
        const char *id;
        const char *name;
        const char *status;
    };
    const Row rows[] = {
        {"notes", "Notas do Xpad", "(not shown)"},
        {"calculator", "Calculadora", "Não instalado neste computador"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        w.page->editor()->cancel();
        ASSERT_TRUE(test::waitUntil([&] { return item("appNameText") == nullptr && item("nameField") == nullptr; }));
        w.page->edit(QString::fromLatin1(row.id));
        ASSERT_TRUE(test::waitUntil([&] {
            return item("appNameText") && item("appNameText")->property("text").toString() == QString::fromUtf8(row.name);
        }));
        EXPECT_EQ(accessibleName("appNameText"), QString::fromUtf8(row.name));
        EXPECT_EQ(accessibleName("appStatusText"), QString::fromUtf8(row.status));
    }

    w.page->editor()->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return item("nameField") == nullptr; }));
    w.page->edit(QStringLiteral("s1"));
    ASSERT_TRUE(test::waitUntil([&] { return item("shortcutRecorder") != nullptr; }));
    EXPECT_EQ(item("shortcutRecorder")->property("text").toString(), QStringLiteral("Ctrl+Shift+K"));
    EXPECT_EQ(accessibleName("shortcutRecorder"), QStringLiteral("Atalho Ctrl+Shift+K, clique para gravar outro"));
    QCoreApplication::removeTranslator(&portuguese);
}

} // namespace
} // namespace brimtile
