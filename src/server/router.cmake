# The deck-facing request handler: guard, API and static files.
brimtile_library(brimtile_router
  SOURCES
    router.cpp
  LIBS brimtile_http brimtile_pairing brimtile_actions brimtile_runner brimtile_feeds brimtile_deck)
