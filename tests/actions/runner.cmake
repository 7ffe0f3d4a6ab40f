# The action runner, its desktop backends and their fakes.
brimtile_test(test_runner
  SOURCES
    loopbackhttpserver.cpp
    test_actionrunner.cpp
    test_keysandmedia.cpp
    test_monitorinput.cpp
  LIBS brimtile_runner)
