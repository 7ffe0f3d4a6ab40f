#pragma once

#include <QString>

namespace brimtile {

// The folder of the app's bundled resources (the deck web app, icons,
// translation tables, the jq filter). BRIMTILE_RESOURCES_DIR overrides it;
// otherwise an installed copy beside the executable
// (<prefix>/share/brimtile) wins over the source tree's resources folder.
QString resourcesDir();

// resourcesDir() + "/" + relative.
QString resourcePath(const QString &relative);

} // namespace brimtile
