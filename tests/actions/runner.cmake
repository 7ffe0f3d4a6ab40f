# The action runner, its desktop backends and their fakes.

# Stand-ins for the desktop's D-Bus services, run on a private bus.
add_executable(brimtile_fake_desktop_services ${CMAKE_CURRENT_LIST_DIR}/fakedesktopservices.cpp)
target_link_libraries(brimtile_fake_desktop_services PRIVATE Qt6::Core Qt6::DBus)
set_target_properties(brimtile_fake_desktop_services PROPERTIES AUTOMOC ON)

brimtile_test(test_runner
  SOURCES
    loopbackhttpserver.cpp
    privatebus.cpp
    test_actionrunner.cpp
    test_desktopbus.cpp
    test_keysandmedia.cpp
    test_monitorinput.cpp
    test_portalkeys.cpp
  LIBS brimtile_actions brimtile_platform_linux brimtile_platform_fake)
target_compile_definitions(test_runner PRIVATE
  BRIMTILE_FAKE_DESKTOP_SERVICES="$<TARGET_FILE:brimtile_fake_desktop_services>")
add_dependencies(test_runner brimtile_fake_desktop_services)

# Key injection and the clipboard on a real X server: the test starts its
# own Xvfb; where there is none the tests skip, or fail under the test
# command.
brimtile_x11_test(test_runner_x11
  SOURCES test_x11.cpp
  LIBS brimtile_actions brimtile_platform_linux)
