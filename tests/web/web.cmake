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
  # The deck against the real app on a desktop of the test's own (Xvfb, a session
  # bus and the accessibility bus), approved or refused in the app's own window.
  find_program(BRIMTILE_XVFB Xvfb)
  find_program(BRIMTILE_XDOTOOL xdotool)
  if(BRIMTILE_XVFB AND BRIMTILE_XDOTOOL AND EXISTS /usr/libexec/at-spi-bus-launcher)
    add_test(NAME deck_web_approval
      COMMAND ${BRIMTILE_NODE} --test approval.test.mjs
      WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
    set_tests_properties(deck_web_approval PROPERTIES TIMEOUT 400 PROCESSORS 2 LABELS "web;x11"
      ENVIRONMENT "BRIMTILE_APP=$<TARGET_FILE:brimtile>;AVAHI_COMPAT_NOWARN=1")
  else()
    message(STATUS "deck_web_approval: Xvfb, xdotool or AT-SPI missing, not registered")
  endif()
else()
  message(STATUS "deck_web: node or /usr/bin/chromium missing, browser tests not registered")
endif()
