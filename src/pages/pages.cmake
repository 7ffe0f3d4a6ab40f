# The window models the pages read and call: the core's state and operations
# in the forms QML takes. The core itself stays free of them.
brimtile_library(brimtile_pages
  SOURCES
    claudeconnectpagemodel.cpp
    claudewatchpagemodel.cpp
    feedspagemodel.cpp
    widgetspagemodel.cpp
  LIBS brimtile_deck brimtile_feeds brimtile_claude)
