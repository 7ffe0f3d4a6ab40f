# Browser tests of the deck web app: node's test runner drives Debian's chromium through
# playwright-core (installed by `npm ci` in this folder; scripts/test.sh does it),
# against brimtile-testdeck, the real deck server over fake desktop backends.
# One ctest test per file, so that they can run side by side.
find_program(BRIMTILE_NODE node)
if(BRIMTILE_NODE AND EXISTS /usr/bin/chromium)
  foreach(_suite pairing buttons live layout look desk)
    add_test(NAME deck_web_${_suite}
      COMMAND ${BRIMTILE_NODE} --test ${_suite}.test.mjs
      WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
    set_tests_properties(deck_web_${_suite} PROPERTIES TIMEOUT 400 PROCESSORS 2 LABELS web
      ENVIRONMENT "BRIMTILE_TEST_SERVER=$<TARGET_FILE:brimtile-testdeck>;QT_QPA_PLATFORM=offscreen;AVAHI_COMPAT_NOWARN=1")
  endforeach()
else()
  message(STATUS "deck_web: node or /usr/bin/chromium missing, browser tests not registered")
endif()
