#pragma once

#include <QString>
#include <QStringList>

namespace brimtile {

// What the program's arguments ask for. Read before anything else starts:
// help and version are answered without a display, a server or a word to a
// running instance.
struct CommandLine {
    enum class Action {
        Run,     // no arguments: start (or reopen the running app)
        Help,    // -h, --help: the usage on standard output, exit 0
        Version, // --version: the version on standard output, exit 0
        Misuse,  // anything else: the problem and the usage on standard error, exit 2
    };
    Action action = Action::Run;
    // What was wrong, for Misuse.
    QString problem;

    // arguments: without the program's name. A wrong argument anywhere wins
    // over help and version.
    static CommandLine parse(const QStringList &arguments);
    static QString usage();
    static QString version();
};

} // namespace brimtile
