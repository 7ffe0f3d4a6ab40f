# The deck-facing request handler: guard, API and static files.
brimtile_library(brimtile_api
  SOURCES
    router.cpp
  LIBS brimtile_http brimtile_pairing brimtile_actions brimtile_feeds brimtile_deck)
