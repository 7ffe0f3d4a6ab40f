# What the deck shows: deck settings, widget options and keys, the live
# conditions of this machine and the visibility lists computed from them.
brimtile_library(brimtile_deck
  SOURCES
    deckconditions.cpp
    decksettings.cpp
    deckvisibility.cpp
    widgetoptions.cpp
  LIBS brimtile_base brimtile_actions brimtile_feeds)
