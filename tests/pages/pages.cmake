find_package(Qt6 REQUIRED COMPONENTS QuickTest Test)

# The window model, the sidebar, the palette, the icon provider, the deck
# previews' sizes and the main window, on the offscreen platform; the kit's
# QML behaviour runs as Qt Quick Test files, one test case each. The desktop
# windows' models over a real deck server on a loopback port, the QR image
# decoded back with zbarimg, and the tray icon's pixels.
find_program(BRIMTILE_ZBARIMG zbarimg)
brimtile_test(test_pages
  SOURCES
    buttons/test_buttoneditor.cpp
    buttons/test_buttonspage.cpp
    buttons/test_editorcontrols.cpp
    buttons/test_editorfields.cpp
    buttons/test_iconpicker.cpp
    buttons/test_shortcutrecorder.cpp
    claudecode/test_claudecodepage.cpp
    claudecode/test_claudecodewindow.cpp
    claudecode/test_claudeexamples.cpp
    devices/test_devicespage.cpp
    devices/test_qrimage.cpp
    general/test_generalpage.cpp
    general/test_pageviews.cpp
    general/test_updates.cpp
    kit/test_controlaccessible.cpp
    kit/test_look.cpp
    kit/test_relativetime.cpp
    widgets/test_widgetcards.cpp
    widgets/test_widgetspage.cpp
    window/test_approval.cpp
    window/test_mainwindow.cpp
    window/test_pagemodels.cpp
    window/test_tray.cpp
    window/test_windowmodel.cpp
    window/test_windowtoggle.cpp
    quickcontrols.h
    test_quick.cpp
    pagesdeck.cpp
    ../http/netsupport.cpp
  LIBS brimtile_core brimtile_pages brimtile_pagesplugin brimtile_platform_fake Qt6::QuickTest Qt6::Test
  ENV QT_QUICK_BACKEND=software
  GUI)
target_compile_definitions(test_pages PRIVATE
  BRIMTILE_PAGES_QML_TESTS="${CMAKE_CURRENT_LIST_DIR}/qml"
  BRIMTILE_ICON_FOLDER="${PROJECT_SOURCE_DIR}/resources/web/icons/material"
  BRIMTILE_ZBARIMG="${BRIMTILE_ZBARIMG}")

# Every page and tile on a real X server with the app's scene graph, saved
# as PNGs under the build folder for
# people to look at; and the main window as a screen reader sees it over the
# accessibility bus. Without Xvfb the tests skip, or fail under the test
# command.
brimtile_x11_test(test_pages_x11
  SOURCES test_screenshots.cpp buttons/test_buttonshots.cpp window/test_accessibility.cpp pagesdeck.cpp
          ../http/netsupport.cpp quickcontrols.h claudecode/test_claudescreenshots.cpp
  LIBS brimtile_core brimtile_pages brimtile_pagesplugin brimtile_platform_fake Qt6::Test nlohmann_json::nlohmann_json
  TIMEOUT 180)
target_compile_definitions(test_pages_x11 PRIVATE
  BRIMTILE_ICON_FOLDER="${PROJECT_SOURCE_DIR}/resources/web/icons/material"
  BRIMTILE_SHOTS_DIR="${PROJECT_BINARY_DIR}/screenshots"
  BRIMTILE_APP_EXECUTABLE="$<TARGET_FILE:brimtile>")
add_dependencies(test_pages_x11 brimtile)
