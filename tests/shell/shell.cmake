
# The installed app: desktop entry, icon and resources in their places.
add_test(NAME Install.DesktopEntryIconAndResources
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_check.sh ${PROJECT_BINARY_DIR})

# The tray item over a real StatusNotifierItem host: the real brimtile
# program on a private Xvfb (x11main.cpp) and a private message bus on which
# the test plays the panel and the screen saver. Without Xvfb its tests skip,
# or fail under the test command.
brimtile_x11_test(test_shell_x11
  SOURCES ../actions/privatebus.cpp apptesting.cpp dbussignals.h dbusmenuentries.h
          ../platform/linux/statusnotifierwatcher.h test_statusnotifier.cpp x11close.cpp ../support/x11tray.cpp
  LIBS brimtile_base brimtile_pairing brimtile_platform_fake Qt6::DBus Qt6::Network nlohmann_json::nlohmann_json
  ENV AVAHI_COMPAT_NOWARN=1 DBUS_SESSION_BUS_ADDRESS=disabled:
  TIMEOUT 180)
# (The private bus can start stand-in desktop services; this test starts none.)
target_compile_definitions(test_shell_x11 PRIVATE
  BRIMTILE_FAKE_DESKTOP_SERVICES="$<TARGET_FILE:brimtile_fake_desktop_services>"
  BRIMTILE_APP_EXECUTABLE="$<TARGET_FILE:brimtile>")
add_dependencies(test_shell_x11 brimtile)

# The real brimtile on Wayland desktops of the test's own. GNOME: mutter
# headless with Xwayland, the real desktop portal and its GNOME backend, a
# private session and accessibility bus; shortcut taps must reach a native
# window's focused field after the consent dialog is answered over AT-SPI.
# Sway headless: copies must reach its clipboard through data-control.
# Where those programs are not installed the tests skip, or fail under the
# test command.
add_executable(brimtile_typing_window ${CMAKE_CURRENT_LIST_DIR}/wayland/typingwindow.cpp)
target_link_libraries(brimtile_typing_window PRIVATE Qt6::Widgets)
brimtile_test(test_shell_wayland
  SOURCES apptesting.cpp dbusmenuentries.h ../platform/linux/statusnotifierwatcher.h wayland/waylanddesktop.cpp wayland/test_wayland.cpp
  LIBS brimtile_pairing brimtile_base Qt6::DBus Qt6::Network Qt6::Gui
  LABELS wayland
  TIMEOUT 180)
add_dependencies(test_shell_wayland brimtile brimtile_typing_window)
target_compile_definitions(test_shell_wayland PRIVATE
  BRIMTILE_APP_EXECUTABLE="$<TARGET_FILE:brimtile>"
  BRIMTILE_TYPING_WINDOW="$<TARGET_FILE:brimtile_typing_window>"
  BRIMTILE_ATSPI_CONSENT="${CMAKE_CURRENT_LIST_DIR}/wayland/atspi_consent.py"
  BRIMTILE_ATSPI_PRESS="${CMAKE_CURRENT_LIST_DIR}/wayland/atspi_press.py")

# The real brimtile on GNOME Shell (headless, Wayland) with Debian's
# AppIndicator extension and the real Settings portal, on private session and
# system buses and a settings file of its own: the tray icon against the top
# bar and the main window under the light and the dark preference, from the
# shell's screenshots; the tray menu as the extension shows it after the
# deck comes up on a retry. Where GNOME Shell is not installed the tests
# skip, or fail under the test command.
brimtile_test(test_shell_gnome
  SOURCES apptesting.cpp dbusmenuentries.h wayland/waylanddesktop.cpp wayland/test_gnome.cpp
  LIBS brimtile_pairing brimtile_base Qt6::DBus Qt6::Network Qt6::Gui Qt6::Quick
  LABELS gnome
  TIMEOUT 240)
add_dependencies(test_shell_gnome brimtile)
target_compile_definitions(test_shell_gnome PRIVATE
  BRIMTILE_APP_EXECUTABLE="$<TARGET_FILE:brimtile>"
  BRIMTILE_DESKTOP_ENTRY="${PROJECT_SOURCE_DIR}/resources/linux/brimtile.desktop"
  BRIMTILE_ATSPI_PRESS="${CMAKE_CURRENT_LIST_DIR}/wayland/atspi_press.py"
  BRIMTILE_SHOTS_DIR="${PROJECT_BINARY_DIR}/screenshots")
