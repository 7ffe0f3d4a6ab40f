/*
 * Turns the argument list into one action, plus a problem text when an argument is wrong, and
 * supplies the usage and version texts; nothing here prints or exits, which is left to the caller.
 */
#include "shell/commandline.h"

namespace brimtile {

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine line;
    // Flags rather than an immediate return, so that a wrong argument after --help is still found.
    bool help = false;
    bool version = false;
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            help = true;
        else if (argument == QLatin1String("--version"))
            version = true;
        else {
            line.action = Action::Misuse;
            // A lone "-" or "--" also counts as an unknown option; an empty argument is an
            // unexpected one.
            line.problem = argument.startsWith(QLatin1Char('-'))
                               ? QStringLiteral("unknown option '%1'").arg(argument)
                               : QStringLiteral("unexpected argument '%1'").arg(argument);
            // Only the first wrong argument is reported: "-x foo" names just '-x'.
            return line;
        }
    }
    // Help wins over version in either order: "--version -h" gives Help.
    line.action = help ? Action::Help : version ? Action::Version : Action::Run;
    return line;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Usage: brimtile [--help | --version]\n"
        "\n"
        "Turns a phone, a tablet or any browser on the local network into a control\n"
        "deck for this computer. Started without arguments, Brimtile lives in the\n"
        "tray and serves the deck; when it already runs, the running app shows its\n"
        "window instead.\n"
        "\n"
        "Options:\n"
        "  -h, --help     print this help and exit\n"
        "      --version  print the version and exit\n"
        "\n"
        "Environment:\n"
        "  BRIMTILE_LOGIN_START=1        start as at login, without the window\n"
        "  BRIMTILE_COLOR_SCHEME=dark|light\n"
        "                                draw the windows in that scheme\n"
        "  BRIMTILE_REDUCE_MOTION=1      draw the windows without animations\n"
        "  QT_QPA_PLATFORM=wayland|xcb   choose the window system\n"
        "\n"
        "See brimtile(1).\n");
}

QString CommandLine::version()
{
    // The literals are joined at compile time, so BRIMTILE_VERSION must be a quoted string.
    return QStringLiteral("brimtile " BRIMTILE_VERSION "\n");
}

} // namespace brimtile
