# The deck server's whole object graph, wired, over the platform backends it
# is given: no display, no X11, no sound server.
brimtile_library(brimtile_core
  SOURCES
    appcore.cpp
  LIBS brimtile_api brimtile_http)
