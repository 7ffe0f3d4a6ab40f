#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/testsupport.h"

namespace brimtile::test {

// A Wayland desktop of the test's own, headless, on a private session bus.
// GNOME: an accessibility bus, mutter with one virtual monitor (and
// Xwayland), and the real desktop portal with its GNOME backend. Sway: the
// wlroots compositor on its headless backend, which offers the data-control
// clipboard protocol; run as nobody where the test runs as root, since sway
// refuses root. Everything it started, and everything its bus started by
// activation, ends with the object.
class WaylandDesktop final {
public:
    // GnomeShell: GNOME Shell in mutter's place, with its top bar and
    // Debian's AppIndicator extension showing tray items, a private "system"
    // bus (the shell does not start without one), settings in a file of its
    // own (the keyfile backend, for the shell, the portal and gsettings
    // alike) and the unsafe mode that lets a test run script in the shell
    // and take screenshots.
    enum class Compositor { Gnome, Sway, GnomeShell };

    explicit WaylandDesktop(Compositor compositor = Compositor::Gnome);
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop &) = delete;
    WaylandDesktop &operator=(const WaylandDesktop &) = delete;

    // The programs a desktop needs that are not installed here, each with
    // the Debian package that brings it (empty when all are).
    static QStringList missingPrograms(Compositor compositor = Compositor::Gnome);

    // Starts the desktop; false with problem() set when it did not come up.
    bool start();
    const QString &problem() const { return m_problem; }

    // What a program of this desktop's session gets: the bus, the Wayland
    // and X displays, the runtime folder, GNOME as the desktop.
    QProcessEnvironment environment() const;
    // Puts into env what a program with folders of its own (home, data,
    // config) needs to run in this session: the environment above but for
    // those folders.
    void joinSession(QProcessEnvironment &env) const;
    // With GNOME Shell: changes a setting, as gsettings does; false when
    // that failed.
    bool setSetting(const QString &schema, const QString &key, const QString &value);
    // Runs JavaScript in the shell (org.gnome.Shell.Eval); its result as
    // JSON text, nothing when it failed.
    std::optional<QString> eval(const QString &script);
    // The whole screen as the shell draws it; a null image when it failed.
    QImage screenshot();
    QString runtimeFolder() const { return m_root.filePath(QStringLiteral("runtime")); }

    // Ends the desktop portal's process at once, as a crash does, and waits
    // until its name has left the bus.
    bool killPortal();
    // Starts the desktop portal again, unless the bus has started one on
    // demand already; false when its name does not come.
    bool startPortal();

    // Starts a program in the session; it is ended with the desktop.
    QProcess *run(const QString &program, const QStringList &arguments,
                  const QProcessEnvironment &extra = QProcessEnvironment());

private:
    QProcess *spawn(const QString &program, const QStringList &arguments, const QProcessEnvironment &env);
    bool waitForName(const QString &name, int timeoutMs);
    bool startGnome();
    bool startSway();
    QStringList busNames();
    // Starts a message bus and reads its address; nothing when it failed.
    QProcess *startBus(QString *address);
    void stop();

    Compositor m_compositor;
    QTemporaryDir m_root;
    QString m_problem;
    QString m_busAddress;
    QString m_systemBusAddress;
    qint64 m_busPid = 0;
    QString m_waylandDisplay;
    QString m_xDisplay;
    QString m_xAuthority;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QProcess *m_portal = nullptr;
};

// The one desktop that the tests of a suite share: started in the suite's
// SetUpTestSuite, ended in its TearDownTestSuite. Each test's SetUp begins
// with BRIMTILE_NEEDS_DESKTOP(holder).
class SuiteDesktop final {
public:
    // Starts a desktop unless its programs are missing; prepare, when given,
    // runs between making the desktop and starting it.
    void start(WaylandDesktop::Compositor compositor, const std::function<void(WaylandDesktop &)> &prepare = {});
    // Marks the desktop as unusable: the suite's own setup on it failed.
    void fail(const QString &problem) { m_problem = problem; }
    // Ends the desktop and everything it started.
    void stop();

    WaylandDesktop &operator*() const { return *m_desktop; }
    WaylandDesktop *operator->() const { return m_desktop.get(); }
    // "not installed: …" when programs are missing; empty otherwise.
    const QString &missing() const { return m_missing; }
    // Why the desktop did not come up; empty when it did.
    const QString &problem() const { return m_problem; }
    bool isUp() const { return m_missing.isEmpty() && m_problem.isEmpty(); }

private:
    std::unique_ptr<WaylandDesktop> m_desktop;
    QString m_missing;
    QString m_problem;
};

// Ends the test through BRIMTILE_SKIP() where the desktop's programs are
// missing, and fails it where the desktop did not come up.
#define BRIMTILE_NEEDS_DESKTOP(holder)                                                                                 \
    do {                                                                                                               \
        if (!(holder).missing().isEmpty())                                                                             \
            BRIMTILE_SKIP() << (holder).missing().toStdString();                                                       \
        ASSERT_TRUE((holder).problem().isEmpty()) << (holder).problem().toStdString();                                 \
    } while (false)

// Lines a process printed on standard output, gathered as they arrive.
class ProcessLines final {
public:
    explicit ProcessLines(QProcess *process)
        : m_process(process)
    {
    }
    // Every line printed so far.
    QStringList lines();
    // Waits until a line equals line (or starts with it when prefix).
    bool waitFor(const QString &line, int timeoutMs = 10000, bool prefix = false);

private:
    QProcess *m_process;
    QByteArray m_buffer;
    QStringList m_lines;
};

} // namespace brimtile::test
