# The deck server the browser tests and benchmarks drive: the app's object
# graph over fake desktop backends, controlled through JSON lines on standard
# input (see testdeck.cpp). Built with the tests, never installed.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(brimtile-testdeck
  ${CMAKE_CURRENT_LIST_DIR}/testdeck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/deskdriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shiftableclock.cpp)
target_include_directories(brimtile-testdeck PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brimtile-testdeck PRIVATE brimtile_shell brimtile_platform_fake Qt6::Test)
