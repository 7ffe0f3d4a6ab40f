# Speed of the stats reading, its fan-out, and feed post handling. A plain
# program, not a test: run build/feeds_bench and compare the printed figures.
add_executable(feeds_bench ${CMAKE_CURRENT_LIST_DIR}/feeds_bench.cpp)
target_link_libraries(feeds_bench PRIVATE brimtile_feeds brimtile_platform_linux)
target_compile_definitions(feeds_bench PRIVATE BRIMTILE_FEEDS_FIXTURES="${PROJECT_SOURCE_DIR}/tests/feeds/data")
