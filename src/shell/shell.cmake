# The app itself: application entry, delegate, single-instance guard and the
# windows.
brimtile_library(brimtile_shell
  SOURCES
    appdelegate.cpp
    appwindows.cpp
    quitsignals.cpp
    shelllogging.cpp
    singleinstance.cpp
    updates.cpp
  LIBS brimtile_core brimtile_claude brimtile_pages brimtile_pagesplugin brimtile_platform_linux Qt6::Widgets Qt6::Network)

qt_add_executable(brimtile ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(brimtile PRIVATE brimtile_shell)
