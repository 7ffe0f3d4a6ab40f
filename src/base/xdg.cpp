/*
 * Finds the user's data folder; a relative XDG_DATA_HOME is ignored, as it would depend on the
 * working directory.
 */
#include "base/xdg.h"

#include <QDir>

namespace brimtile {

QString xdgDataHome()
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share"));
    return QDir::cleanPath(dataHome);
}

} // namespace brimtile
