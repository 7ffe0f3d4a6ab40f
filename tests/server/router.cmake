brimtile_test(test_router
  SOURCES netsupport.cpp test_router.cpp ../actions/privatebus.cpp
  LIBS brimtile_core)
# Desktop services that hang are stood in for on a private session bus.
target_compile_definitions(test_router PRIVATE
  BRIMTILE_FAKE_DESKTOP_SERVICES="$<TARGET_FILE:brimtile_fake_desktop_services>")
add_dependencies(test_router brimtile_fake_desktop_services)
