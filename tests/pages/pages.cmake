find_package(Qt6 REQUIRED COMPONENTS Test)
brimtile_test(test_pages
  SOURCES test_pagemodels.cpp
  LIBS brimtile_pages brimtile_platform_fake Qt6::Test)
