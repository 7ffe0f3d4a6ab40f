/*
 * Supplies the button editor with colour names and titles, file labels and glyphs, and the edits a
 * chosen file or app makes to a draft. No state is kept between calls, so each result depends on
 * the arguments and, for files, on the disk at that moment. A chosen path first goes through
 * fileChoice, which makes a bookmark and a display name, and applyFileChoice then copies these
 * into the draft. When the label is drawn, fileLabel resolves the bookmark again and picks the
 * glyph from the path it finds.
 */
#include "editorkit.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include "platform/filebookmark.h"

namespace brimtile {

EditorKit::EditorKit(QObject *parent)
    : QObject(parent)
{
}

QStringList EditorKit::paletteNames()
{
    return {QStringLiteral("blue"),   QStringLiteral("indigo"), QStringLiteral("purple"), QStringLiteral("pink"),
            QStringLiteral("red"),    QStringLiteral("orange"), QStringLiteral("yellow"), QStringLiteral("green"),
            QStringLiteral("teal"),   QStringLiteral("gray")};
}

QString EditorKit::titleForColor(const QString &name)
{
    if (name == QLatin1String("indigo"))
        return tr("Índigo");
    if (name == QLatin1String("purple"))
        return tr("Roxo");
    if (name == QLatin1String("pink"))
        return tr("Rosa");
    if (name == QLatin1String("red"))
        return tr("Vermelho");
    if (name == QLatin1String("orange"))
        return tr("Laranja");
    if (name == QLatin1String("yellow"))
        return tr("Amarelo");
    if (name == QLatin1String("green"))
        return tr("Verde");
    if (name == QLatin1String("teal"))
        return tr("Azul-petróleo");
    if (name == QLatin1String("gray"))
        return tr("Cinza");
    // "blue" has no branch of its own: it shares this result with unknown names, so a colour added
    // to paletteNames needs a branch above or it will be titled as blue.
    return tr("Azul");
}

QStringList EditorKit::colorNames() const
{
    return paletteNames();
}

QString EditorKit::colorTitle(const QString &name) const
{
    return titleForColor(name);
}

QString EditorKit::glyphForPath(const QString &path)
{
    const QFileInfo info(path);
    // Folders are settled before the type lookup, since a directory's MIME type matches none of
    // the tests below and would end as "draft".
    if (info.isDir())
        return QStringLiteral("folder");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    const QString name = type.name();
    if (name.startsWith(QLatin1String("image/")))
        return QStringLiteral("image");
    if (name.startsWith(QLatin1String("audio/")))
        return QStringLiteral("audio_file");
    if (name.startsWith(QLatin1String("video/")))
        return QStringLiteral("video_file");
    if (name == QLatin1String("application/pdf"))
        return QStringLiteral("picture_as_pdf");
    // Follows the MIME hierarchy, so types derived from plain text, such as source code, count as
    // well.
    if (type.inherits(QStringLiteral("text/plain")))
        return QStringLiteral("description");
    return QStringLiteral("draft");
}

QVariantMap EditorKit::fileLabel(const QByteArray &bookmark, const QString &name) const
{
    const auto resolved = FileBookmark::resolve(bookmark);
    if (!resolved)
        return {{QStringLiteral("present"), false},
                {QStringLiteral("icon"), QString()},
                {QStringLiteral("text"), tr("%@ (não encontrado)").replace(QLatin1String("%@"), name)}};
    // The glyph comes from the resolved path, while the text stays the name stored with the
    // button.
    return {{QStringLiteral("present"), true},
            {QStringLiteral("icon"), glyphForPath(resolved->path)},
            {QStringLiteral("text"), name}};
}

QString EditorKit::withoutExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // The dot must come after the first character: "notes.txt" has it at 5 and gives "notes",
    // while an index of 0 (a leading dot) or -1 (no dot) keeps the whole name.
    return dot > 0 ? fileName.left(dot) : fileName;
}

std::optional<FileChoice> EditorKit::fileChoice(const QString &path)
{
    const auto bookmark = FileBookmark::make(path);
    if (!bookmark)
        return std::nullopt;
    // The bookmark's bytes are read back as a UTF-8 path, so the name and the folder flag describe
    // what the bookmark holds rather than the argument.
    const QFileInfo info(QString::fromUtf8(*bookmark));
    if (!info.exists())
        return std::nullopt;
    QString name = info.fileName();
    if (name.isEmpty())
        name = info.absoluteFilePath(); // the root folder
    return FileChoice{*bookmark, name, info.isDir()};
}

void EditorKit::applyFileChoice(ButtonDraft &draft, const FileChoice &choice)
{
    draft.bookmark = choice.bookmark;
    draft.fileName = choice.fileName;
    // A label of spaces counts as blank. A folder keeps its full name because a dot there is no
    // extension: folder "v1.2" stays "v1.2", but file "v1.2" becomes "v1".
    if (draft.label.trimmed().isEmpty())
        draft.label = choice.isFolder ? choice.fileName : withoutExtension(choice.fileName);
    if (draft.glyph == QLatin1String("description") || draft.glyph == QLatin1String("folder"))
        draft.glyph = choice.isFolder ? QStringLiteral("folder") : QStringLiteral("description");
}

void EditorKit::applyAppChoice(ButtonDraft &draft, const QString &appId, const QString &appName)
{
    draft.bundleID = appId;
    draft.appName = appName;
    if (draft.label.trimmed().isEmpty())
        draft.label = appName;
}

} // namespace brimtile
