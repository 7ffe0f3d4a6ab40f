# The action runner and the desktop facilities it acts through: launcher,
# clipboard, key injection, media players, sound output, power commands,
# DDC/CI and the idle inhibitor, with their Linux backends.
pkg_check_modules(BRIMTILE_RUNNER_X11 REQUIRED IMPORTED_TARGET x11 xtst)
pkg_check_modules(BRIMTILE_RUNNER_PULSE REQUIRED IMPORTED_TARGET libpulse)

brimtile_library(brimtile_runner
  SOURCES
    actionrunner.cpp
    keepawake.cpp
    keypresser.cpp
    mediacontroller.cpp
    monitorinput.cpp
    powerperformer.cpp
    runnerbackends.cpp
    ../platform/linux/dbusidleinhibitor.cpp
    ../platform/linux/giolauncher.cpp
    ../platform/linux/i2cddcdisplays.cpp
    ../platform/linux/mackeymap.cpp
    ../platform/linux/mprisplayers.cpp
    ../platform/linux/pulseaudiooutput.cpp
    ../platform/linux/qtclipboard.cpp
    ../platform/linux/xtestkeyinjector.cpp
  LIBS brimtile_actions Qt6::DBus Qt6::Gui Qt6::Network
       PkgConfig::BRIMTILE_RUNNER_X11 PkgConfig::BRIMTILE_RUNNER_PULSE)
