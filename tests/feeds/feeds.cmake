find_package(Qt6 REQUIRED COMPONENTS Test)
brimtile_test(test_feeds
  SOURCES
    test_feedinfo.cpp
    test_feedpost.cpp
    test_feedstore.cpp
    test_systemmonitor.cpp
    test_systemreaders.cpp
  LIBS brimtile_feeds brimtile_platform_linux Qt6::Test)
