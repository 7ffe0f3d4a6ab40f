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
add_executable(test_pages_x11
  ${PROJECT_SOURCE_DIR}/tests/actions/x11main.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/testsupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_screenshots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/buttons/test_buttonshots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window/test_accessibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pagesdeck.cpp
  ${PROJECT_SOURCE_DIR}/tests/http/netsupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quickcontrols.h
  ${CMAKE_CURRENT_LIST_DIR}/claudecode/test_claudescreenshots.cpp)
target_include_directories(test_pages_x11 PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(test_pages_x11 PRIVATE brimtile_core brimtile_pages brimtile_pagesplugin brimtile_platform_fake
                                             Qt6::Widgets Qt6::Test GTest::gtest nlohmann_json::nlohmann_json)
target_compile_definitions(test_pages_x11 PRIVATE
  BRIMTILE_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests"
  BRIMTILE_ICON_FOLDER="${PROJECT_SOURCE_DIR}/resources/web/icons/material"
  BRIMTILE_SHOTS_DIR="${PROJECT_BINARY_DIR}/screenshots"
  BRIMTILE_APP_EXECUTABLE="$<TARGET_FILE:brimtile>")
add_dependencies(test_pages_x11 brimtile)
gtest_discover_tests(test_pages_x11
  DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 30
  PROPERTIES TIMEOUT 180 LABELS x11 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
