brimtile_test(test_deck
  SOURCES test_decksettings.cpp test_deckconditions.cpp test_deckvisibility.cpp
  LIBS brimtile_core brimtile_platform_linux)
