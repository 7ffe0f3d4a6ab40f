brimtile_test(test_deck
  SOURCES test_decksettings.cpp
  LIBS brimtile_deck)
