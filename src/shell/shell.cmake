# The app itself: application entry and its command line, delegate,
# single-instance guard and the windows.
brimtile_library(brimtile_shell
  SOURCES
    appdelegate.cpp
    appwindows.cpp
    commandline.cpp
    quitsignals.cpp
    shelllogging.cpp
    singleinstance.cpp
    trayplacement.cpp
  LIBS brimtile_core brimtile_claude brimtile_pages brimtile_pagesplugin brimtile_platform_linux Qt6::Widgets Qt6::Network)

qt_add_executable(brimtile ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(brimtile PRIVATE brimtile_shell)

# Installed as a desktop app: the program, its resources where it looks for
# them (<prefix>/share/brimtile), its desktop entry and its icon.
install(TARGETS brimtile RUNTIME DESTINATION bin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION share/brimtile
        PATTERN linux EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/brimtile.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/brand/brimtile.svg DESTINATION share/icons/hicolor/scalable/apps)
# The tray icons, symbolic, for panels that look them up by name.
install(FILES ${PROJECT_SOURCE_DIR}/resources/tray/brimtile-tray-symbolic.svg
              ${PROJECT_SOURCE_DIR}/resources/tray/brimtile-tray-awake-symbolic.svg
        DESTINATION share/icons/hicolor/symbolic/apps)
