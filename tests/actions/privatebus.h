#pragma once

#include <memory>

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

namespace brimtile::test {

// A private D-Bus session bus (its own dbus-daemon, which activates no
// service by name but those of serviceDir's .service files, when given) with
// the fake desktop services on it. Everything is stopped with the object.
class PrivateBus final {
public:
    // How the bus starts a service of serviceDir.
    enum class Activation {
        // It runs the file's Exec itself.
        Direct,
        // It asks systemd for the file's SystemdService unit (the
        // ActivationRequest signal to org.freedesktop.systemd1), as the
        // session bus of a systemd user session does; systemd is whoever
        // owns that name on this bus.
        Systemd,
    };

    explicit PrivateBus(const QString &serviceDir = {}, Activation activation = Activation::Direct);
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Empty when the bus is running; else why it could not start.
    const QString &problem() const { return m_problem; }
    const QString &address() const { return m_address; }

    // Starts the fake services with these arguments; false if they failed.
    bool startServices(const QStringList &arguments);
    void stopServices();
    // The services' process id (0 when they do not run), to stop and resume them.
    qint64 servicesPid() const;
    // Lines the services printed so far (without "ready").
    QStringList serviceLines();
    // Waits until a printed line equals line.
    bool waitForLine(const QString &line);

    // A new connection of this test process to the bus.
    QDBusConnection connect();

private:
    QTemporaryFile m_config;
    QProcess m_daemon;
    std::unique_ptr<QProcess> m_services;
    QString m_address;
    QString m_problem;
    QStringList m_lines;
    int m_connections = 0;
};

} // namespace brimtile::test
