# Platform layer: small interfaces over the desktop's facilities and their
# value types, with the rules they share (the keysyms of stored shortcuts, the
# XDG application folders, file bookmarks), and the plain set of desktop
# services the app works through. The backends live in platform/linux, the fakes
# for tests in platform/fake.
brimtile_library(brimtile_platform
  SOURCES
    colorscheme.cpp
    desktopapps.cpp
    desktopappindex.cpp
    filebookmark.cpp
    mackeymap.cpp
    remotekeyboard.cpp
    statusitem.cpp
    systemtray.cpp
  LIBS brimtile_base)
