brimtile_test(test_platform
  SOURCES test_clock.cpp
  LIBS brimtile_platform)
