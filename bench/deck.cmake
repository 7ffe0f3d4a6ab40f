# Cost of the deck visibility work that runs on the main thread after every
# stats reading. A plain program, not a test: run build/deck_bench and compare
# the printed figures.
add_executable(deck_bench ${CMAKE_CURRENT_LIST_DIR}/deck_bench.cpp)
target_link_libraries(deck_bench PRIVATE brimtile_deck brimtile_platform_linux)
target_compile_definitions(deck_bench PRIVATE BRIMTILE_DECK_FIXTURES="${PROJECT_SOURCE_DIR}/tests/deck/data/machines")
