# The app itself: tray shell and application entry.
qt_add_executable(brimtile ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_include_directories(brimtile PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(brimtile PRIVATE Qt6::Widgets brimtile_foundation)
