# The deck server's whole object graph, wired.
brimtile_library(brimtile_core
  SOURCES
    appcore.cpp
  LIBS brimtile_router brimtile_net)
