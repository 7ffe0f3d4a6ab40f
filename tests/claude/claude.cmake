find_package(Qt6 REQUIRED COMPONENTS Test)
brimtile_test(test_claude
  SOURCES
    test_claudecodesetup.cpp
    test_claudeagents.cpp
    test_claudeendtoend.cpp
    test_claudecodewatch.cpp
    test_claudefilter.cpp
  LIBS brimtile_claude brimtile_core brimtile_platform_linux Qt6::Test)
