# The deck server the browser tests and benchmarks drive: the app's object
# graph over fake desktop backends, controlled through JSON lines on standard
# input (see testdeck.cpp). Built with the tests, never installed.
add_executable(brimtile-testdeck
  ${CMAKE_CURRENT_LIST_DIR}/testdeck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shiftableclock.cpp)
target_include_directories(brimtile-testdeck PRIVATE ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brimtile-testdeck PRIVATE brimtile_shell brimtile_platform_fakes)

# The browser tests of pairing and live updates, run once more against this
# program instead of the Node stand-in, so that the real server's answers and
# events are what the deck is tested with.
find_program(BRIMTILE_TESTDECK_NODE node)
if(BRIMTILE_TESTDECK_NODE AND EXISTS /usr/bin/chromium)
  foreach(_suite pairing live)
    add_test(NAME deck_web_real_${_suite}
      COMMAND ${BRIMTILE_TESTDECK_NODE} --test ${_suite}.test.mjs
      WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
    set_tests_properties(deck_web_real_${_suite} PROPERTIES
      TIMEOUT 300 LABELS web
      ENVIRONMENT "BRIMTILE_TEST_SERVER=$<TARGET_FILE:brimtile-testdeck>;QT_QPA_PLATFORM=offscreen;AVAHI_COMPAT_NOWARN=1")
  endforeach()
endif()
