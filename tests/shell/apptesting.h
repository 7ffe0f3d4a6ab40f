#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "base/jsoncoding.h"

namespace brimtile::test {

// A free-looking port with the 20 after it, picked at random away from the
// standard range; the app moves on by itself when one is taken meanwhile.
quint16 probeFirstPort();

// One run of the real app executable in folders of its own: home, data,
// config and runtime folders under one temporary folder.
class AppUnderTest {
public:
    // executable: the program to start, the build's brimtile by default.
    explicit AppUnderTest(QString executable = QStringLiteral(BRIMTILE_APP_EXECUTABLE));
    ~AppUnderTest();

    QString home() const { return m_root.filePath(QStringLiteral("home")); }
    // "Brimtile" in the XDG data folder the app is given.
    QString dataFolder() const { return m_env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Brimtile"); }
    QString configFolder() const { return m_root.filePath(QStringLiteral("config")); }
    quint16 firstPort() const { return m_firstPort; }
    QProcessEnvironment &environment() { return m_env; }

    // Starts the app and waits until its listener runs; false when it did
    // not start or did not listen in time.
    bool start();
    // Starts the app without waiting for its listener; false when it did
    // not start.
    bool launch();
    // Starts another process of the same executable with the same
    // environment (and arguments) and waits for it to end; its exit code,
    // or nothing. err and out receive its standard error and output.
    std::optional<int> startSecond(QByteArray *err = nullptr, const QStringList &arguments = {},
                                   QByteArray *out = nullptr);

    quint16 port() const { return m_port; }
    QString baseURL() const;
    // Everything the app wrote to standard error so far.
    QByteArray errorOutput();
    // Waits until the app's standard error holds needle count times.
    bool waitForLog(const QByteArray &needle, int count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Sends a signal and waits for the exit; the exit code, or nothing when
    // it did not end normally in time.
    std::optional<int> stop(int signalNumber);
    // Waits for the app to end by itself; its exit code, or nothing when it
    // did not end normally in time.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    bool isRunning() const;
    qint64 processId() const;
    // Makes the app's listening socket on port stop listening, as a failing
    // network stack would: the socket is taken from the process (pidfd) and
    // shut down. False when the socket cannot be found or taken here.
    bool breakListener(quint16 port);

private:
    QString m_executable;
    QTemporaryDir m_root;
    QProcessEnvironment m_env;
    quint16 m_firstPort = 0;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_err;
    quint16 m_port = 0;
};

// One curl run: the status of the last response, its headers and body.
struct CurlResult {
    int exitCode = -1;
    int status = 0;
    QByteArray headers;
    QByteArray body;
    std::optional<Json> json() const { return parseJson(body); }
};
CurlResult curl(const QStringList &arguments);

// A paired device written into the app's data folder before it starts; the
// token it was given.
QString seedDevice(AppUnderTest &app, const QDateTime &lastSeen = QDateTime::currentDateTimeUtc());

} // namespace brimtile::test
