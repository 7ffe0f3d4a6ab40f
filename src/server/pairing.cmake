# Data folder and migration, user defaults, computer identity and pairing.
brimtile_library(brimtile_pairing
  SOURCES
    appdata.cpp
    computeridentity.cpp
    pairing.cpp
    ../platform/propertylist.cpp
    ../platform/linux/linuxhostnames.cpp
    ../platform/linux/settingsuserdefaults.cpp
  LIBS brimtile_foundation Qt6::DBus Qt6::Network)
