brimtile_test(test_claude
  SOURCES
    test_claudecodesetup.cpp
    test_claudeagents.cpp
    test_claudefilter.cpp
  LIBS brimtile_claude)
