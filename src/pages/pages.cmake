# The desktop windows' models: the QR image of the pair link, relative times,
# the general and devices pages, the approval window's rule and view model,
# the tray menu and its icon, software updates. Only the app and its tests
# link it; the core never does.
brimtile_library(brimtile_pages
  SOURCES
    approval.cpp
    copyfeedback.cpp
    devicespage.cpp
    generalpage.cpp
    qrimage.cpp
    relativetime.cpp
    trayicon.cpp
    traymenu.cpp
    updatesmodel.cpp
    windowtoggle.cpp
  LIBS brimtile_core brimtile_claude PkgConfig::QRENCODE PkgConfig::BRIMTILE_ICU Qt6::Gui Qt6::Quick Qt6::Svg)
