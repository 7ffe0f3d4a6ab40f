# The action runner, its desktop backends and their fakes.
brimtile_test(test_runner
  SOURCES
    test_keysandmedia.cpp
    test_monitorinput.cpp
  LIBS brimtile_runner)
