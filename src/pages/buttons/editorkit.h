#pragma once

#include <optional>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqml.h>

#include "actions/buttondraft.h"

namespace brimtile {

// What choosing a file or folder writes into a draft.
struct FileChoice final {
    QByteArray bookmark;
    QString fileName;
    bool isFolder = false;
};

// The button editor's stateless helpers for QML: the colour dots' names and
// titles, what a file label shows, and the glyphs of files. Choosing an app
// or a file is applied to a draft by the static functions, which the
// editor's model calls.
// Not final: QML's type registration derives from it.
class EditorKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit EditorKit(QObject *parent = nullptr);

    // The colour dots, in order: blue, indigo, purple, pink, red, orange,
    // yellow, green, teal, gray.
    Q_INVOKABLE QStringList colorNames() const;
    // A dot's Portuguese title; "Azul" for any name not in the list (the
    // palette paints those blue).
    Q_INVOKABLE QString colorTitle(const QString &name) const;
    // What a file label shows for a bookmark with its stored name:
    // {present, icon (a catalogue glyph), text}; text is the name, or
    // "<name> (não encontrado)" when the item is gone. Resolved anew on
    // every call.
    Q_INVOKABLE QVariantMap fileLabel(const QByteArray &bookmark, const QString &name) const;

    static QStringList paletteNames();
    static QString titleForColor(const QString &name);
    // The catalogue glyph drawn for an item: "folder" for a folder, else by
    // its type (image, audio_file, video_file, picture_as_pdf,
    // description for text, draft otherwise).
    static QString glyphForPath(const QString &path);

    // The chosen item as a file button stores it, or nothing when path is
    // not an absolute path of an existing item.
    static std::optional<FileChoice> fileChoice(const QString &path);
    // Writes a chosen item into the draft: bookmark and file name; a blank
    // label becomes the folder's name, or the file's name without its
    // extension; the automatic glyphs "description" and "folder" follow
    // the item, any other glyph stays. isFolder is not written.
    static void applyFileChoice(ButtonDraft &draft, const FileChoice &choice);
    // Writes a chosen app into the draft: its desktop-file id and name; a
    // blank label becomes the name. The glyph stays.
    static void applyAppChoice(ButtonDraft &draft, const QString &appId, const QString &appName);
    // "report.final.pdf" → "report.final"; ".bashrc" stays whole.
    static QString withoutExtension(const QString &fileName);
};

} // namespace brimtile
