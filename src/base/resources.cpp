/*
 * Works out the resource folder afresh on each call, from the environment, the installed copy or
 * the source tree.
 */
#include "base/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace brimtile {

QString resourcesDir()
{
    const QString overridden = qEnvironmentVariable("BRIMTILE_RESOURCES_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    // The executable's folder is known only through an application object; before one exists, the
    // installed copy is not considered.
    if (QCoreApplication::instance()) {
        const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/brimtile"));
        if (QFileInfo(installed).isDir())
            return installed;
    }
    return QStringLiteral(BRIMTILE_SOURCE_RESOURCES);
}

QString resourcePath(const QString &relative)
{
    return resourcesDir() + QLatin1Char('/') + relative;
}

} // namespace brimtile
