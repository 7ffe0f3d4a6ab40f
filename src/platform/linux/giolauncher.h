#pragma once

#include <chrono>

#include <QObject>
#include <QString>

#include "base/environment.h"
#include "platform/launcher.h"

namespace brimtile {

// Runs "gio launch <desktop file>" and "gio open <uri>" as child processes
// (an argument list, never a shell) with the environment it was given, and
// reports their exit status: a non-zero status or a start failure is a
// failure with gio's error text. gio hands that environment on to the app it
// launches.
class GioLauncher final : public QObject, public Launcher {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GioLauncher)
public:
    static constexpr const char *kDefaultProgram = "/usr/bin/gio";

    explicit GioLauncher(Environment environment, QString program = QString::fromLatin1(kDefaultProgram),
                         std::chrono::milliseconds timeout = std::chrono::seconds(30), QObject *parent = nullptr);

    // The failure texts of a gio that gives no reason of its own: an exit
    // code with nothing written, or no end within the time-out.
    static QString exitCodeMessage(int exitCode);
    static QString timedOutMessage();

    void launchDesktopFile(const QString &path, Done done) override;
    void open(const QUrl &url, Done done) override;

private:
    void run(const QStringList &arguments, Done done);

    Environment m_environment;
    QString m_program;
    std::chrono::milliseconds m_timeout;
};

} // namespace brimtile
