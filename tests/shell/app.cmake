# End-to-end tests of the app: the real brimtile executable started with a
# home and XDG folders of its own on the offscreen platform, driven with curl
# and signals. BRIMTILE_FIRST_PORT moves its port range so that tests running
# side by side do not meet.
brimtile_test(test_app
  SOURCES apptesting.cpp test_app.cpp
  LIBS brimtile_pairing brimtile_base Qt6::Network
  TIMEOUT 180)
add_dependencies(test_app brimtile)
target_compile_definitions(test_app PRIVATE BRIMTILE_APP_EXECUTABLE="$<TARGET_FILE:brimtile>")

# The start information the entry reads from its environment.
brimtile_test(test_startinfo
  SOURCES test_startinfo.cpp
  LIBS brimtile_shell
  GUI)

# The app's windows and tray item over a real deck server on a loopback port,
# offscreen.
find_program(BRIMTILE_ZBARIMG zbarimg)
brimtile_test(test_appwindows
  SOURCES test_appwindows.cpp ../pages/pagesdeck.cpp ../http/netsupport.cpp
  LIBS brimtile_shell brimtile_platform_fake Qt6::Test
  GUI)
target_compile_definitions(test_appwindows PRIVATE BRIMTILE_ZBARIMG="${BRIMTILE_ZBARIMG}")

# The app's tray menu over com.canonical.dbusmenu, over a real deck server
# on a private session bus, as panels' readers read it.
brimtile_test(test_panelmenu
  SOURCES test_panelmenu.cpp dbusmenuentries.h dbusmenureaders.h dbusmenureaders.cpp ../actions/privatebus.cpp
          ../pages/pagesdeck.cpp ../http/netsupport.cpp
  LIBS brimtile_shell brimtile_platform_fake
  GUI)
# (The private bus can start stand-in desktop services; this test starts none.)
target_compile_definitions(test_panelmenu PRIVATE
  BRIMTILE_FAKE_DESKTOP_SERVICES="$<TARGET_FILE:brimtile_fake_desktop_services>")

# Where the app shows itself, over a fake panel's item, a fake X11 tray and
# a fake clock.
brimtile_test(test_trayplacement
  SOURCES test_trayplacement.cpp
  LIBS brimtile_shell)
