#pragma once

#include <optional>

#include <QByteArrayList>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace brimtile {

// A fixed copy of environment variables: what the programs the app starts
// get (most of them: see DesktopSession::childEnvironment()), and what the
// app looks its session up in from any thread. The process's
// own environment changes on the main thread while the app runs (an
// activation token comes and goes there), and a read of it on another thread
// at that moment may walk freed memory: so it is read once, on the main
// thread, and this copy is handed to whoever needs it. A copy is never
// changed; with() and without() make new ones. Safe to read from any thread.
class Environment final {
public:
    // The activation token a launcher or panel hands the app is for one of
    // its windows: no program the app starts inherits it.
    static constexpr const char *kActivationTokenVariable = "XDG_ACTIVATION_TOKEN";

    // No variables at all.
    Environment() = default;

    // What a program this process starts inherits from it now: its
    // environment less the activation token. Reads the process's
    // environment: call it on the main thread only.
    static Environment inherited();

    QString value(const QString &name, const QString &fallback = {}) const;
    // True when name is set, to an empty value too.
    bool contains(const QString &name) const;

    Environment with(const QString &name, const QString &value) const;
    Environment without(const QString &name) const;

    // Every variable as NAME=value in the local encoding, as a program's
    // environment is handed over.
    QByteArrayList entries() const;
    // The same, as QProcess takes a program's environment.
    QProcessEnvironment processEnvironment() const;

    // Where this environment's PATH would find a program called name: name
    // in each absolute folder of PATH, in order (relative folders are
    // skipped).
    QStringList pathCandidates(const QString &name) const;
    // The first of pathCandidates(name) that is an executable file.
    std::optional<QString> findProgram(const QString &name) const;

    bool operator==(const Environment &other) const = default;

private:
    QMap<QString, QString> m_variables;
};

} // namespace brimtile
