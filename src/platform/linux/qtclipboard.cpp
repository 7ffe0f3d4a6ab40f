/*
 * Puts text on the clipboard of the running Qt application and reports success only when reading
 * it back gives the same text.
 */
#include "platform/linux/qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace brimtile {

bool QtClipboard::setText(const QString &text)
{
    // The cast also fails on a null instance, so having no application ends here too.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform.startsWith(QLatin1String("minimal")))
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(text, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == text;
}

} // namespace brimtile
