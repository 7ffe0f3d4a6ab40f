// The button editor's form through its model: every kind's problem and its
// message, the reactions that keep the automatic glyph and name in step,
// what a built-in button may change, and the save, delete and cancel ends.

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "actions/actionstore.h"
#include "actions/drafttesting.h"
#include "buttoneditor.h"

using namespace brimtile;
using K = ButtonDraft::Kind;

namespace {

using test::draftOf;

// One case of the table: draft is opened in an editor of its own, then code, message and validity
// are compared. The name reaches only the failure output, so a broken row can be told from the
// others.
struct ProblemRow {
    const char *name;
    ButtonDraft draft;
    int code;
    const char *message; // "" for a valid draft
};

} // namespace

TEST(ButtonEditor, EveryKindAndProblemGivesItsMessageAndSaveState)
{
    // The limit counts the trimmed name. A space, these 40 letters, "b" and a space trim to 41
    // letters and give code 1, while two spaces, the 40 letters and one space are 43 characters
    // that trim to 40 and pass.
    const QString k40 = QString(40, QLatin1Char('a'));
    // Codes 0 to 9 are problems and 10 means valid. The order of the checks shows in the "41
    // letters" row: its text kind has no text either, which alone would give code 5, yet the
    // name's code 1 is reported. A row that changes a draft in two ways would therefore test that
    // order too.
    const std::vector<ProblemRow> rows = {
        {"blank name", draftOf(K::link, [](auto &d) { d.label = QStringLiteral("  \n "); }), 0, "Dê um nome ao botão."},
        {"41 letters", draftOf(K::text, [&](auto &d) { d.label = QStringLiteral(" ") + k40 + QStringLiteral("b "); }), 1,
         "Use um nome de até 40 letras."},
        {"40 letters padded", draftOf(K::keepAwake, [&](auto &d) { d.label = QStringLiteral("  ") + k40 + QStringLiteral(" "); }), 10, ""},
        {"letter as emoji", draftOf(K::keepAwake, [](auto &d) { d.usesEmoji = true; d.emoji = QStringLiteral("a"); }), 2,
         "Escolha um emoji."},
        {"app", draftOf(K::app), 3, "Escolha o app."},
        {"app chosen", draftOf(K::app, [](auto &d) { d.bundleID = QStringLiteral("org.gnome.Calculator"); }), 10, ""},
        {"link", draftOf(K::link, [](auto &d) { d.link = QStringLiteral("a b"); }), 4, "Digite um link, como youtube.com."},
        {"link ok", draftOf(K::link, [](auto &d) { d.link = QStringLiteral("youtube.com"); }), 10, ""},
        {"text", draftOf(K::text), 5, "Digite o texto a copiar."},
        {"text of a space", draftOf(K::text, [](auto &d) { d.text = QStringLiteral(" "); }), 10, ""},
        {"webhook", draftOf(K::webhook, [](auto &d) { d.webhookURL = QStringLiteral("ftp://x.org"); }), 6,
         "Digite um endereço que comece com http:// ou https://."},
        {"webhook ok", draftOf(K::webhook, [](auto &d) { d.webhookURL = QStringLiteral("http://127.0.0.1:8/x"); }), 10, ""},
        {"file", draftOf(K::file), 7, "Escolha o arquivo ou a pasta."},
        {"file chosen", draftOf(K::file, [](auto &d) { d.bookmark = QByteArray("/tmp"); }), 10, ""},
        {"shortcut", draftOf(K::shortcut), 8, "Grave o atalho."},
        {"shortcut recorded", draftOf(K::shortcut, [](auto &d) { d.keyCode = 40; }), 10, ""},
        {"monitor", draftOf(K::monitor, [](auto &d) { d.secondInput = 15; }), 9, "Escolha duas entradas diferentes."},
        {"monitor ok", draftOf(K::monitor), 10, ""},
        {"media", draftOf(K::media), 10, ""},
        {"power", draftOf(K::power), 10, ""},
        {"keepAwake", draftOf(K::keepAwake), 10, ""},
    };
    for (const ProblemRow &row : rows) {
        // The arguments after the draft say that the button is new, that nothing listens for a
        // save, and that there is no delete handler. None of them should affect the problem code,
        // which comes from the draft.
        ButtonEditorModel editor(row.draft, true, {}, std::nullopt);
        EXPECT_EQ(editor.problemCode(), row.code) << row.name;
        EXPECT_EQ(editor.problemMessage().toStdString(), row.message) << row.name;
        EXPECT_EQ(editor.isValid(), row.code == 10) << row.name;
    }
    // Codes outside the table give the blank-name message.
    EXPECT_EQ(ButtonEditorModel::message(11).toStdString(), "Dê um nome ao botão.");
    EXPECT_EQ(ButtonEditorModel::message(-1).toStdString(), "Dê um nome ao botão.");

    // Typing one character removes the blank-name message.
    ButtonEditorModel editor(draftOf(K::keepAwake, [](auto &d) { d.label.clear(); }), true, {}, std::nullopt);
    // The spy is attached after construction, so it counts only what the setters emit. The first
    // "x" takes the count from 0 to 1; the second finds the same label and must leave it at 1, or
    // bindings on the draft would be evaluated again for nothing.
    QSignalSpy changed(&editor, &ButtonEditorModel::draftChanged);
    editor.setLabel(QStringLiteral("x"));
    EXPECT_TRUE(editor.isValid());
    EXPECT_EQ(changed.count(), 1);
    editor.setLabel(QStringLiteral("x"));
    EXPECT_EQ(changed.count(), 1) << "no signal without a change";
}

TEST(ButtonEditor, KindMediaAndPowerChangesCarryTheAutomaticGlyphAndName)
{
    // The change is a function so that each row can call a different setter. Both glyph and label
    // are expected in every row, including the one that should not move, which catches a setter
    // that touches too much.
    struct Row {
        const char *name;
        ButtonDraft start;
        std::function<void(ButtonEditorModel &)> change;
        const char *glyph;
        const char *label;
    };
    // A glyph or name moves with the choice only while it still is the automatic one for the old
    // choice, and the two are judged apart. With "bedtime" and "Repouso", a change to restart
    // gives "restart_alt" and "Reiniciar"; with "bedtime" and the typed "Dormir", the glyph moves
    // and the name stays. A blank name counts as automatic, so it is filled even beside a picked
    // "star".
    const std::vector<Row> rows = {
        {"automatic glyph follows the kind", draftOf(K::link, [](auto &d) { d.glyph = QStringLiteral("public"); }),
         [](auto &e) { e.setKind(QStringLiteral("text")); }, "content_paste", "Botão"},
        {"picked glyph stays", draftOf(K::link, [](auto &d) { d.glyph = QStringLiteral("star"); }),
         [](auto &e) { e.setKind(QStringLiteral("webhook")); }, "star", "Botão"},
        {"power title follows",
         draftOf(K::power, [](auto &d) { d.glyph = QStringLiteral("bedtime"); d.label = QStringLiteral("Repouso"); }),
         [](auto &e) { e.setPower(QStringLiteral("restart")); }, "restart_alt", "Reiniciar"},
        {"typed power name stays",
         draftOf(K::power, [](auto &d) { d.glyph = QStringLiteral("bedtime"); d.label = QStringLiteral("Dormir"); }),
         [](auto &e) { e.setPower(QStringLiteral("restart")); }, "restart_alt", "Dormir"},
        {"blank power name filled",
         draftOf(K::power, [](auto &d) { d.glyph = QStringLiteral("star"); d.label = QStringLiteral("  "); }),
         [](auto &e) { e.setPower(QStringLiteral("shutdown")); }, "star", "Desligar"},
        {"media title follows",
         draftOf(K::media, [](auto &d) { d.glyph = QStringLiteral("play_circle"); d.label = QStringLiteral("Tocar ou pausar"); }),
         [](auto &e) { e.setMedia(QStringLiteral("mute")); }, "volume_off", "Tirar e pôr o som"},
        {"unknown kind refused", draftOf(K::link, [](auto &d) { d.glyph = QStringLiteral("public"); }),
         [](auto &e) { e.setKind(QStringLiteral("nothing")); }, "public", "Botão"},
    };
    for (const Row &row : rows) {
        // These editors are opened as for an existing button, so the reactions are shown not to
        // depend on the button being new.
        ButtonEditorModel editor(row.start, false, {}, std::nullopt);
        row.change(editor);
        EXPECT_EQ(editor.glyph().toStdString(), row.glyph) << row.name;
        EXPECT_EQ(editor.label().toStdString(), row.label) << row.name;
    }

    // The help and the accessibility row follow the media control.
    ButtonEditorModel media(draftOf(K::media), false, {}, std::nullopt);
    // One model is asked before and after the change, so both answers have to be worked out from
    // the current media control and not fixed at construction. Only the start of the help is
    // compared, which leaves the rest of its wording free to change.
    EXPECT_TRUE(media.showsAccessibility());
    EXPECT_TRUE(media.helpText().startsWith(QStringLiteral("Como as teclas de mídia")));
    media.setMedia(QStringLiteral("volumeUp"));
    EXPECT_FALSE(media.showsAccessibility());
    EXPECT_TRUE(media.helpText().startsWith(QStringLiteral("Muda o som do Mac")));
}

TEST(ButtonEditor, BuiltInButtonsKeepTheirKindAndChoice)
{
    // The loop runs over the store's own list of required actions, so a built-in button added
    // there is held to the same rules without a new row here.
    for (const Action &action : ActionStore::required()) {
        ButtonEditorModel editor(ButtonDraft(action), false, {}, std::nullopt);
        // The values are read before the setters run, because a refused change can only be seen by
        // comparing with what was there. Media and power are readable whatever the button's kind,
        // so all three are checked for each action.
        const QString kind = editor.kind();
        const QString media = editor.media();
        const QString power = editor.power();
        ASSERT_TRUE(editor.isBuiltIn()) << qPrintable(action.id);
        EXPECT_FALSE(editor.kindEditable()) << qPrintable(action.id);
        EXPECT_FALSE(editor.choiceEditable()) << qPrintable(action.id);
        EXPECT_EQ(editor.kindTitle(), ButtonEditorModel::kindTitle(ButtonDraft(action).kind));

        editor.setKind(QStringLiteral("link"));
        // The value tried must differ from the current one, or a refused change would look the
        // same as an accepted one. A button on "mute" is asked for "next" and any other for
        // "mute"; power swaps "sleep" and "restart" in the same way.
        editor.setMedia(media == QLatin1String("mute") ? QStringLiteral("next") : QStringLiteral("mute"));
        editor.setPower(power == QLatin1String("sleep") ? QStringLiteral("restart") : QStringLiteral("sleep"));
        EXPECT_EQ(editor.kind(), kind) << qPrintable(action.id);
        EXPECT_EQ(editor.media(), media) << qPrintable(action.id);
        EXPECT_EQ(editor.power(), power) << qPrintable(action.id);
        // Asked again after the three attempts, since a refused change must not turn the draft
        // into a user's button and so unlock it.
        EXPECT_TRUE(editor.isBuiltIn()) << qPrintable(action.id);

        // The name, icon and colour change.
        editor.setLabel(QStringLiteral("Outro"));
        editor.setGlyph(QStringLiteral("star"));
        editor.setColor(QStringLiteral("pink"));
        EXPECT_EQ(editor.label(), QStringLiteral("Outro"));
        EXPECT_EQ(editor.glyph(), QStringLiteral("star"));
        EXPECT_EQ(editor.color(), QStringLiteral("pink"));
    }
    // The built-in monitor button's inputs change.
    const QList<Action> required = ActionStore::required();
    // The search runs on a named local list, so begin, end and the iterator found belong to one
    // container that outlives their use below.
    const auto monitor = std::find_if(required.begin(), required.end(),
                                      [](const Action &a) { return a.id == QLatin1String("monitor-input"); });
    // This has to be an assertion that stops the test, because the iterator is dereferenced on the
    // next line.
    ASSERT_NE(monitor, required.end());
    ButtonEditorModel editor(ButtonDraft(*monitor), false, {}, std::nullopt);
    editor.setFirstInput(17);
    EXPECT_EQ(editor.firstInput(), 17);

    // A user's button of an editable kind offers the six editable kinds.
    ButtonEditorModel user(draftOf(K::webhook), false, {}, std::nullopt);
    EXPECT_TRUE(user.kindEditable());
    EXPECT_EQ(user.kindChoices().size(), 6);
    // The two locks are separate. A user's power button cannot change kind, because of the kind it
    // has, but may still change which power action it performs; a built-in button may do neither.
    ButtonEditorModel userPower(draftOf(K::power), false, {}, std::nullopt);
    EXPECT_FALSE(userPower.kindEditable()) << "power is not among the editable kinds";
    EXPECT_TRUE(userPower.choiceEditable());
}

TEST(ButtonEditor, EmojiFieldKeepsTheLastCharacter)
{
    // What is kept is the last character as a reader sees it, not the last code point. The family
    // is several emoji held by joiners and stays whole, the four regional indicators split into
    // two flags of which the second is kept, and the heart keeps its variation selector. Cutting
    // by code unit would leave broken pieces.
    const std::vector<std::pair<QString, QString>> rows = {
        {QStringLiteral("🎮🎸"), QStringLiteral("🎸")},
        {QStringLiteral("👨‍👩‍👧"), QStringLiteral("👨‍👩‍👧")},
        {QStringLiteral("🇧🇷🇵🇹"), QStringLiteral("🇵🇹")},
        {QStringLiteral("❤️"), QStringLiteral("❤️")},
        {QStringLiteral("ab"), QStringLiteral("b")},
        {QString(), QString()},
    };
    for (const auto &[typed, kept] : rows) {
        ButtonEditorModel editor(draftOf(K::keepAwake, [](auto &d) { d.usesEmoji = true; }), true, {}, std::nullopt);
        editor.setEmoji(typed);
        EXPECT_EQ(editor.emoji(), kept) << qPrintable(typed);
    }
    ButtonEditorModel editor(draftOf(K::keepAwake, [](auto &d) { d.usesEmoji = true; }), true, {}, std::nullopt);
    // The field does not filter letters: "b" is stored, reported as problem 2 and still shown in
    // the preview, so the user sees what was typed while saving is held back.
    editor.setEmoji(QStringLiteral("b"));
    EXPECT_EQ(editor.problemCode(), 2);
    EXPECT_EQ(editor.preview().value(QStringLiteral("emoji")).toString(), QStringLiteral("b"));
    // Each emoji on offer must be accepted by the same function that normalizes emoji, or a pick
    // from the list could leave the draft invalid.
    for (const QString &emoji : ButtonEditorModel::emojiChoices())
        EXPECT_TRUE(ButtonDraft::normalizedEmoji(emoji).has_value()) << qPrintable(emoji);
}

TEST(ButtonEditor, SaveDeleteAndCancelEndTheSheetOnce)
{
    // The counters are shared by the three editors below, so the totals run on: one save from the
    // first, one delete from the second, and the third must add nothing.
    int saves = 0;
    int deletes = 0;
    ButtonDraft saved;
    // The draft is copied inside the callback, so it can be examined after the editor has handed
    // it over.
    const auto onSave = [&](const ButtonDraft &d) { ++saves; saved = d; };
    const auto onDelete = [&] { ++deletes; };

    ButtonEditorModel created(draftOf(K::webhook, [](auto &d) { d.webhookURL = QStringLiteral("https://x.org"); }), true,
                              onSave, std::nullopt);
    EXPECT_EQ(created.saveTitle(), QStringLiteral("Criar"));
    EXPECT_FALSE(created.canDelete());
    // The body typed under POST stays in the draft under GET.
    created.setBody(QStringLiteral("{\"a\":1}"));
    created.setMethod(QStringLiteral("GET"));
    // "PUT" is not taken as a method, and the refusal leaves "GET" in place instead of falling
    // back to a default.
    created.setMethod(QStringLiteral("PUT"));
    EXPECT_EQ(created.method(), QStringLiteral("GET"));
    EXPECT_EQ(created.body(), QStringLiteral("{\"a\":1}"));
    QSignalSpy closed(&created, &ButtonEditorModel::closed);
    // The first save ends the sheet and the second must be ignored. A double click would otherwise
    // hand the draft on twice and emit closed twice.
    created.save();
    created.save();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(closed.count(), 1);
    // The body is handed on even though the method is GET, so switching back to POST later does
    // not lose what was typed.
    EXPECT_EQ(saved.body, QStringLiteral("{\"a\":1}"));

    ButtonEditorModel existing(draftOf(K::text, [](auto &d) { d.label = QStringLiteral("  Meu nome \n"); }), false, onSave,
                               onDelete);
    EXPECT_EQ(existing.saveTitle(), QStringLiteral("Salvar"));
    EXPECT_TRUE(existing.canDelete());
    // The title quotes the trimmed name: the two leading spaces, the trailing space and the line
    // break do not appear in the question.
    EXPECT_EQ(existing.deleteTitle().toStdString(), "Apagar “Meu nome”?");
    existing.save();
    EXPECT_EQ(saves, 1) << "an invalid draft (no text) is not handed on";
    // The refused save has not ended the sheet, which is why the delete below still runs and
    // closes it.
    QSignalSpy existingClosed(&existing, &ButtonEditorModel::closed);
    existing.deleteConfirmed();
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(existingClosed.count(), 1);

    ButtonEditorModel cancelled(draftOf(K::keepAwake), false, onSave, onDelete);
    QSignalSpy cancelClosed(&cancelled, &ButtonEditorModel::closed);
    // The keepAwake draft is valid, so nothing but the earlier cancel can be what stops the save
    // that follows.
    cancelled.cancel();
    cancelled.save();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(cancelClosed.count(), 1);
}

TEST(ButtonEditor, ChooserPicksFillTheDraft)
{
    // An app fills a blank name; a typed one stays.
    ButtonEditorModel blank(draftOf(K::app, [](auto &d) { d.label = QStringLiteral(" "); }), true, {}, std::nullopt);
    // The name here is a single space, which counts as blank and is replaced by the app's name.
    // The next editor starts with "Botão", which counts as typed and stays.
    blank.chooseApp(QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculadora"));
    EXPECT_EQ(blank.bundleID(), QStringLiteral("org.gnome.Calculator"));
    EXPECT_EQ(blank.appName(), QStringLiteral("Calculadora"));
    EXPECT_EQ(blank.label(), QStringLiteral("Calculadora"));
    EXPECT_TRUE(blank.isValid());
    ButtonEditorModel typed(draftOf(K::app), true, {}, std::nullopt);
    typed.chooseApp(QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculadora"));
    EXPECT_EQ(typed.label(), QStringLiteral("Botão"));

    // A file gives the bookmark and its name; a path that is not there changes nothing.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plano.md"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. An empty file is enough, as only its path and name matter; the directory removes
    // it when the test ends.
    QFile(path).open(QIODevice::WriteOnly);
    ButtonEditorModel file(draftOf(K::file, [](auto &d) { d.label.clear(); d.glyph = QStringLiteral("description"); }),
                           true, {}, std::nullopt);
    // The missing path comes first, while the draft has no bookmark. After a good pick,
    // hasBookmark would be true whether or not the bad one was refused.
    file.chooseFile(dir.filePath(QStringLiteral("nada.md")));
    EXPECT_FALSE(file.hasBookmark());
    file.chooseFile(path);
    EXPECT_TRUE(file.hasBookmark());
    EXPECT_EQ(file.fileName(), QStringLiteral("plano.md"));
    // The label is the file name without its extension: "plano.md" gives the file name "plano.md"
    // and the label "plano".
    EXPECT_EQ(file.label(), QStringLiteral("plano"));
    EXPECT_TRUE(file.isValid());
    // Now a directory is picked. The glyph is still the one for a file, so it moves to "folder",
    // but the label was filled by the first pick and is no longer blank, so it stays.
    file.chooseFile(dir.path());
    EXPECT_EQ(file.glyph(), QStringLiteral("folder"));
    EXPECT_EQ(file.label(), QStringLiteral("plano")) << "a second pick does not rename";
}
