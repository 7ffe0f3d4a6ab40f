# Platform layer: small interfaces over the desktop's facilities and their
# value types, with the rules they share (the keysyms of stored shortcuts, the
# XDG application folders). The backends live in platform/linux, the fakes
# for tests in platform/fake.
brimtile_library(brimtile_platform
  SOURCES
    desktopapps.cpp
    desktopappindex.cpp
    mackeymap.cpp
    remotekeyboard.cpp
  LIBS brimtile_base)
