# The main window's costs: its first frame beside a bare window's (the
# floor), a second show, a page switch, and resident memory before, with,
# and after the window. A plain program, not a test: run build/window_bench
# on a display (xvfb-run works) and compare the printed figures.
# bench/app_memory.sh measures the whole app under a tray host: at a login
# start, with the window open and after it was closed.
add_executable(window_bench
  ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/pages/pagesdeck.cpp
  ${PROJECT_SOURCE_DIR}/tests/http/netsupport.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/testsupport.cpp)
target_link_libraries(window_bench PRIVATE brimtile_core brimtile_pages brimtile_pagesplugin brimtile_platform_fake
                                           Qt6::Widgets Qt6::Test GTest::gtest nlohmann_json::nlohmann_json)
target_include_directories(window_bench PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(window_bench PRIVATE
  BRIMTILE_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests"
  BRIMTILE_ICON_FOLDER="${PROJECT_SOURCE_DIR}/resources/web/icons/material")
