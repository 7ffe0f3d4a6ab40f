#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqml.h>

#include "actions/buttondraft.h"

namespace brimtile {

// The button editor's form: its own copy of one draft, edited field by field
// from QML, with the reactions that keep the automatic glyph and name in
// step with the kind, the media control and the power action; the problem of
// the current draft as a message; and the save and delete operations it was
// handed. Nothing reaches the store until save().
class ButtonEditorModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the buttons page")
    Q_DISABLE_COPY_MOVE(ButtonEditorModel)
    Q_PROPERTY(bool isNew READ isNew CONSTANT FINAL)
    Q_PROPERTY(bool canDelete READ canDelete CONSTANT FINAL)
    Q_PROPERTY(bool isBuiltIn READ isBuiltIn CONSTANT FINAL)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY draftChanged FINAL)
    Q_PROPERTY(bool usesEmoji READ usesEmoji WRITE setUsesEmoji NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString glyph READ glyph WRITE setGlyph NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString emoji READ emoji WRITE setEmoji NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString bundleID READ bundleID NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString appName READ appName NOTIFY draftChanged FINAL)
    // Whether the draft's app is installed here; when it is not, appStatus
    // says so ("Não instalado neste computador"), else it is "".
    Q_PROPERTY(bool appInstalled READ isAppInstalled NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString appStatus READ appStatus NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString webhookURL READ webhookURL WRITE setWebhookURL NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString method READ method WRITE setMethod NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY draftChanged FINAL)
    Q_PROPERTY(bool hasBookmark READ hasBookmark NOTIFY draftChanged FINAL)
    Q_PROPERTY(QByteArray bookmark READ bookmark NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString fileName READ fileName NOTIFY draftChanged FINAL)
    Q_PROPERTY(bool isFolder READ isFolder NOTIFY draftChanged FINAL)
    // The recorded shortcut as the desktop writes it ("Ctrl+Shift+K"), made
    // from its key code and modifiers; "" while none is recorded.
    Q_PROPERTY(QString shortcutText READ shortcutText NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString media READ media WRITE setMedia NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString power READ power WRITE setPower NOTIFY draftChanged FINAL)
    Q_PROPERTY(int firstInput READ firstInput WRITE setFirstInput NOTIFY draftChanged FINAL)
    Q_PROPERTY(int secondInput READ secondInput WRITE setSecondInput NOTIFY draftChanged FINAL)
    // What ButtonPreview draws: label, usesEmoji, glyph, emoji, color, kind.
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY draftChanged FINAL)
    Q_PROPERTY(int problemCode READ problemCode NOTIFY draftChanged FINAL)
    // The message of the draft's problem, or "" for a valid draft.
    Q_PROPERTY(QString problemMessage READ problemMessage NOTIFY draftChanged FINAL)
    Q_PROPERTY(bool valid READ isValid NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString saveTitle READ saveTitle CONSTANT FINAL)
    Q_PROPERTY(QString kindTitle READ kindTitle NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString helpText READ helpText NOTIFY draftChanged FINAL)
    // Whether the "Tipo" row is a picker (else the kind's title as text).
    Q_PROPERTY(bool kindEditable READ kindEditable NOTIFY draftChanged FINAL)
    // Whether the media control and the power action are pickers.
    Q_PROPERTY(bool choiceEditable READ choiceEditable CONSTANT FINAL)
    Q_PROPERTY(QString mediaTitle READ mediaTitle NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString powerTitle READ powerTitle NOTIFY draftChanged FINAL)
    // Whether the kind's rows end with the accessibility row: shortcuts, and
    // the keyboard's media keys where they press keys (see
    // setMediaKeysPressKeys).
    Q_PROPERTY(bool showsAccessibility READ showsAccessibility NOTIFY draftChanged FINAL)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY draftChanged FINAL)
    // [{value, text}] of the "Tipo", "Controle", "O quê" and input pickers.
    Q_PROPERTY(QVariantList kindChoices READ kindChoices CONSTANT FINAL)
    Q_PROPERTY(QVariantList mediaChoices READ mediaChoices CONSTANT FINAL)
    Q_PROPERTY(QVariantList powerChoices READ powerChoices CONSTANT FINAL)
    Q_PROPERTY(QVariantList inputChoices READ inputChoices CONSTANT FINAL)
    // The emoji picker's emoji, in order.
    Q_PROPERTY(QStringList emojiChoices READ emojiChoices CONSTANT FINAL)
public:
    using Save = std::function<void(const ButtonDraft &)>;
    using Delete = std::function<void()>;

    // The example address of the "Link" field and of the bad-link message.
    static inline const QString kLinkExample = QStringLiteral("youtube.com");

    // onDelete absent: no delete is offered.
    ButtonEditorModel(ButtonDraft draft, bool isNew, Save onSave, std::optional<Delete> onDelete,
                      QObject *parent = nullptr);

    const ButtonDraft &draft() const { return m_draft; }

    bool isNew() const { return m_isNew; }
    bool canDelete() const { return m_onDelete.has_value(); }
    bool isBuiltIn() const { return m_draft.isBuiltIn; }

    QString label() const { return m_draft.label; }
    void setLabel(const QString &label);
    bool usesEmoji() const { return m_draft.usesEmoji; }
    void setUsesEmoji(bool on);
    QString glyph() const { return m_draft.glyph; }
    void setGlyph(const QString &glyph);
    QString emoji() const { return m_draft.emoji; }
    // Keeps only the last character of a text of two or more.
    void setEmoji(const QString &emoji);
    QString color() const { return m_draft.color; }
    void setColor(const QString &color);
    QString kind() const { return ButtonDraft::rawValue(m_draft.kind); }
    // Refused for a built-in draft and for an unknown name.
    void setKind(const QString &kind);
    QString bundleID() const { return m_draft.bundleID; }
    QString appName() const { return m_draft.appName; }
    bool isAppInstalled() const { return m_appInstalled; }
    // Set by the page that knows the installed apps; a chosen app is installed.
    void setAppInstalled(bool installed);
    QString appStatus() const;
    // Whether play/pause, next and previous fall back to pressing the
    // keyboard's media keys, and so need what shortcuts need (true unless
    // the page says otherwise): where shortcuts need the desktop's consent
    // to remote control, media keys reach the players only and need none.
    bool mediaKeysPressKeys() const { return m_mediaKeysPressKeys; }
    void setMediaKeysPressKeys(bool pressKeys);
    QString link() const { return m_draft.link; }
    void setLink(const QString &link);
    QString text() const { return m_draft.text; }
    void setText(const QString &text);
    QString webhookURL() const { return m_draft.webhookURL; }
    void setWebhookURL(const QString &url);
    QString method() const { return m_draft.method; }
    // "GET" or "POST"; anything else is refused.
    void setMethod(const QString &method);
    QString body() const { return m_draft.body; }
    void setBody(const QString &body);
    bool hasBookmark() const { return m_draft.bookmark.has_value(); }
    QByteArray bookmark() const { return m_draft.bookmark.value_or(QByteArray()); }
    QString fileName() const { return m_draft.fileName; }
    bool isFolder() const { return m_draft.isFolder; }
    QString shortcutText() const;
    QString media() const { return m_draft.media.rawValue(); }
    // Refused for a built-in draft and for an unknown name.
    void setMedia(const QString &media);
    QString power() const { return m_draft.power.rawValue(); }
    // Refused for a built-in draft and for an unknown name.
    void setPower(const QString &power);
    int firstInput() const { return static_cast<int>(m_draft.firstInput); }
    void setFirstInput(int input);
    int secondInput() const { return static_cast<int>(m_draft.secondInput); }
    void setSecondInput(int input);

    // The app chooser's pick: the app and, when the name is blank, its name.
    Q_INVOKABLE void chooseApp(const QString &bundleID, const QString &appName);
    // The file chooser's pick (an absolute path); an item that cannot be
    // used leaves the draft as it was.
    Q_INVOKABLE void chooseFile(const QString &path);
    // The recorded shortcut.
    Q_INVOKABLE void setShortcut(int keyCode, qint64 modifiers, const QString &display);

    QVariantMap preview() const;
    int problemCode() const { return m_draft.problemCode(); }
    QString problemMessage() const;
    bool isValid() const { return !m_draft.problem().has_value(); }
    QString saveTitle() const;
    QString kindTitle() const { return kindTitle(m_draft.kind); }
    QString helpText() const;
    bool kindEditable() const;
    bool choiceEditable() const { return !m_draft.isBuiltIn; }
    QString mediaTitle() const { return m_draft.media.title(); }
    QString powerTitle() const { return m_draft.power.title(); }
    bool showsAccessibility() const;
    QString deleteTitle() const;
    QVariantList kindChoices() const;
    QVariantList mediaChoices() const;
    QVariantList powerChoices() const;
    QVariantList inputChoices() const;
    static QStringList emojiChoices();

    // Hands the draft to the save operation once, then closes.
    Q_INVOKABLE void save();
    // Runs the delete operation when there is one, then closes.
    Q_INVOKABLE void deleteConfirmed();
    // Closes; nothing is stored.
    Q_INVOKABLE void cancel();

    // The kinds the "Tipo" picker offers, in order.
    static const std::array<ButtonDraft::Kind, 6> &editableKinds();
    static QString kindTitle(ButtonDraft::Kind kind);
    // The message of a problem code; a code outside 1-9 gives code 0's.
    static QString message(int code);
    static QString defaultGlyph(MediaControl media);
    static QString defaultGlyph(PowerAction power);
    // The last user-perceived character of a text of two or more, else the text.
    static QString lastCharacter(const QString &text);

Q_SIGNALS:
    void draftChanged();
    // The sheet should close (after save, delete or cancel).
    void closed();

private:
    void edit(const std::function<void(ButtonDraft &)> &change);

    ButtonDraft m_draft;
    bool m_isNew;
    Save m_onSave;
    std::optional<Delete> m_onDelete;
    bool m_closed = false;
    bool m_appInstalled = true;
    bool m_mediaKeysPressKeys = true;
};

} // namespace brimtile
