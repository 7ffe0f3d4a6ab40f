# Runs a private D-Bus system bus and avahi-daemon inside a network namespace
# of its own; skips where that is not permitted.
brimtile_test(test_dnssd
  SOURCES ../../http/netsupport.cpp test_dnssd.cpp
  LIBS brimtile_platform_linux brimtile_http
  LABELS dnssd
  TIMEOUT 120)

# The whole deck server over the real sound and idle-inhibitor backends while
# those services hang; they are stood in for on a private session bus and a
# silent sound-server socket.
brimtile_test(test_hungservices
  SOURCES ../../http/netsupport.cpp ../../actions/privatebus.cpp test_hungservices.cpp
  LIBS brimtile_core brimtile_platform_linux)
target_compile_definitions(test_hungservices PRIVATE
  BRIMTILE_FAKE_DESKTOP_SERVICES="$<TARGET_FILE:brimtile_fake_desktop_services>")
add_dependencies(test_hungservices brimtile_fake_desktop_services)

# The desktop's colour scheme from the Settings portal, against a portal of
# the test's own on a private session bus.
find_package(Qt6 REQUIRED COMPONENTS Test)
brimtile_test(test_colorscheme
  SOURCES ../../actions/privatebus.cpp test_colorscheme.cpp
  LIBS brimtile_platform_linux Qt6::Test)
target_compile_definitions(test_colorscheme PRIVATE
  BRIMTILE_FAKE_DESKTOP_SERVICES="$<TARGET_FILE:brimtile_fake_desktop_services>")

# The Wayland clipboard from the background against compositors of the test's
# own, one that answers and one that takes the connection and never answers,
# with stand-ins for wl-copy and wl-paste.
pkg_check_modules(BRIMTILE_WAYLAND_SERVER REQUIRED IMPORTED_TARGET wayland-server)
brimtile_test(test_datacontrolclipboard
  SOURCES test_datacontrolclipboard.cpp
  LIBS brimtile_platform_linux PkgConfig::BRIMTILE_WAYLAND_SERVER)

# The tray's status item against a stand-in for the panel's watcher on a
# private session bus.
brimtile_test(test_statusnotifieritem
  SOURCES ../../actions/privatebus.cpp statusnotifierwatcher.h test_statusnotifieritem.cpp
  LIBS brimtile_platform_linux Qt6::Test)
# (The private bus can start stand-in desktop services; this test starts none.)
target_compile_definitions(test_statusnotifieritem PRIVATE
  BRIMTILE_FAKE_DESKTOP_SERVICES="$<TARGET_FILE:brimtile_fake_desktop_services>")

# The tray menu over com.canonical.dbusmenu on a private session bus, read
# by panels some of which read it as GNOME's and Plasma's panels do, and its
# shortcuts as GTK (through python3-gi) and Qt read them.
brimtile_test(test_dbustraymenu
  SOURCES ../../actions/privatebus.cpp ../../shell/dbusmenuentries.h ../../shell/dbusmenureaders.h
          ../../shell/dbusmenureaders.cpp ../../shell/dbussignals.h test_dbustraymenu.cpp
  LIBS brimtile_platform_linux Qt6::Test)
# (The private bus can start stand-in desktop services; this test starts none.)
target_compile_definitions(test_dbustraymenu PRIVATE
  BRIMTILE_FAKE_DESKTOP_SERVICES="$<TARGET_FILE:brimtile_fake_desktop_services>")

# The session read from the environment taken at the app's start.
brimtile_test(test_desktopsession
  SOURCES test_desktopsession.cpp
  LIBS brimtile_platform_linux)

# The libraries that read the process's environment themselves on threads of
# their own (libpulse, libwayland), with getenv interposed, against a stand-in
# sound server, a compositor that hangs up and an X display that hangs. The
# interposer lives in the test program, which hands it to the libraries.
brimtile_test(test_environmentreads
  SOURCES test_environmentreads.cpp
  LIBS brimtile_platform_linux)
target_link_options(test_environmentreads PRIVATE
  -Wl,--export-dynamic-symbol=getenv -Wl,--export-dynamic-symbol=secure_getenv)

# Programs started on a worker while the main thread sets and drops activation
# tokens; then the same test again, built with AddressSanitizer over the few
# sources it runs (the child runner, the environment, the session), which
# reports any read of freed memory.
brimtile_test(test_sharedenvironment
  SOURCES test_sharedenvironment.cpp
  LIBS brimtile_platform_linux)
add_executable(test_sharedenvironment_asan
  ${CMAKE_CURRENT_LIST_DIR}/test_sharedenvironment.cpp
  ${PROJECT_SOURCE_DIR}/src/base/childprocess.cpp
  ${PROJECT_SOURCE_DIR}/src/base/environment.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/linux/environmentsession.cpp)
target_include_directories(test_sharedenvironment_asan PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(test_sharedenvironment_asan PRIVATE -fsanitize=address -fno-omit-frame-pointer)
target_link_options(test_sharedenvironment_asan PRIVATE -fsanitize=address)
target_link_libraries(test_sharedenvironment_asan PRIVATE Qt6::Core GTest::gtest_main)
add_test(NAME SharedEnvironmentUnderAddressSanitizer COMMAND test_sharedenvironment_asan)
set_tests_properties(SharedEnvironmentUnderAddressSanitizer PROPERTIES
  TIMEOUT 300
  ENVIRONMENT "ASAN_OPTIONS=halt_on_error=1:abort_on_error=0")

# The X11 system tray followed on an Xvfb of the test's own (x11main.cpp),
# with trays of the test's own.
brimtile_x11_test(test_xcbsystemtray
  SOURCES ../../support/x11tray.cpp test_xcbsystemtray.cpp
  LIBS brimtile_platform_linux
  TIMEOUT 60)
