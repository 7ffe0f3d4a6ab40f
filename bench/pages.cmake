# The main window's costs: time from a show request to the first frame, a
# page switch, and resident memory before, with and after the window. A plain
# program, not a test: run build/window_bench on a display (xvfb-run works)
# and compare the printed figures. bench/app_memory.sh measures the whole app
# started as a login item (no window) and started normally.
add_executable(window_bench ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
target_link_libraries(window_bench PRIVATE brimtile_pages brimtile_pagesplugin Qt6::Widgets Qt6::Test)
target_include_directories(window_bench PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(window_bench PRIVATE
  BRIMTILE_ICON_FOLDER="${PROJECT_SOURCE_DIR}/resources/web/icons/material")
