# The desktop windows' models over a real deck server on a loopback port, the
# QR image decoded back with zbarimg, and the tray icon's pixels.
find_program(BRIMTILE_ZBARIMG zbarimg)
brimtile_test(test_pages
  SOURCES
    test_approval.cpp
    test_devicespage.cpp
    test_generalpage.cpp
    test_qrimage.cpp
    test_relativetime.cpp
    test_tray.cpp
    test_updates.cpp
    test_windowtoggle.cpp
    pagesdeck.cpp
    ../server/netsupport.cpp
  LIBS brimtile_pages brimtile_platform_fakes
  GUI)
target_compile_definitions(test_pages PRIVATE BRIMTILE_ZBARIMG="${BRIMTILE_ZBARIMG}")
