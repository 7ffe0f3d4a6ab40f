#pragma once

#include <QStringList>

#include "platform/launcher.h"

namespace brimtile {

// Records every request ("launch:<path>", "open:<url>") and answers each at
// once with the configured outcome.
class FakeLauncher final : public Launcher {
public:
    Outcome outcome{true, {}};
    QStringList calls;

    void launchDesktopFile(const QString &path, Done done) override
    {
        calls << QStringLiteral("launch:") + path;
        done(outcome);
    }
    void open(const QUrl &url, Done done) override
    {
        calls << QStringLiteral("open:") + url.toString(QUrl::FullyEncoded);
        done(outcome);
    }
};

} // namespace brimtile
