# Every Linux backend of the platform interfaces, and the one place that
# picks them: gio, the Qt clipboard (and wl-copy over the Wayland
# compositor's data-control protocol), XTest, MPRIS, PulseAudio, i2c-dev, the
# idle inhibitor, DNS-SD, host names, the user defaults file, /proc and /sys
# readers, the user's languages, the heap's trim, the tray's status item
# with its menu (StatusNotifierItem and dbusmenu) and the X11 system tray
# (xcb). Only this library and the app's shell link X11, PulseAudio and
# Qt Gui.
pkg_check_modules(BRIMTILE_RUNNER_X11 REQUIRED IMPORTED_TARGET x11 xtst)
pkg_check_modules(BRIMTILE_RUNNER_PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(BRIMTILE_WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(BRIMTILE_XCB REQUIRED IMPORTED_TARGET xcb)

brimtile_library(brimtile_platform_linux
  SOURCES
    datacontrolclipboard.cpp
    dbusidleinhibitor.cpp
    dbustraymenu.cpp
    desktopservices.cpp
    dnssdpublisher.cpp
    environmentsession.cpp
    giolauncher.cpp
    i2cddcdisplays.cpp
    language.cpp
    linuxhostnames.cpp
    malloctrimmer.cpp
    mprisplayers.cpp
    portalcolorscheme.cpp
    portalremotekeyboard.cpp
    pulseaudiooutput.cpp
    qtclipboard.cpp
    settingsuserdefaults.cpp
    statusnotifieritem.cpp
    sysfsnetworklink.cpp
    systemreaders.cpp
    xcbsystemtray.cpp
    xtestkeyinjector.cpp
  LIBS brimtile_platform Qt6::DBus Qt6::Gui Qt6::Network
       PkgConfig::BRIMTILE_RUNNER_X11 PkgConfig::BRIMTILE_RUNNER_PULSE PkgConfig::BRIMTILE_WAYLAND_CLIENT PkgConfig::BRIMTILE_XCB
       PkgConfig::DNSSD)
