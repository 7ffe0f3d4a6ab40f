# What the deck shows: deck settings, widget options, the live conditions of
# this machine and the visibility lists computed from them.
brimtile_library(brimtile_deck
  SOURCES
    deckconditions.cpp
    decksettings.cpp
    deckvisibility.cpp
    widgetoptions.cpp
    ../platform/linux/sysfsnetworklink.cpp
  LIBS brimtile_foundation brimtile_actions brimtile_runner brimtile_feeds)
