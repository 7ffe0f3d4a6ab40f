#pragma once

#include <functional>

#include <QString>
#include <QUrl>

namespace brimtile {

// Starts applications and opens links and files with the desktop's default
// handlers. Completion is reported once, on the main thread, after the
// desktop said whether it worked.
class Launcher {
public:
    struct Outcome {
        bool ok = false;
        // The desktop's own description of what went wrong (empty on success).
        QString error;
    };
    using Done = std::function<void(Outcome)>;

    virtual ~Launcher() = default;

    // Starts the application described by a desktop file.
    virtual void launchDesktopFile(const QString &path, Done done) = 0;
    // Opens a link or a file:// URL with its default handler.
    virtual void open(const QUrl &url, Done done) = 0;
};

} // namespace brimtile
