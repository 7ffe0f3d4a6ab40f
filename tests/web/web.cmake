# Browser tests of the deck web app: node's test runner drives Debian's chromium through
# playwright-core (installed by `npm ci` in this folder; scripts/test.sh does it),
# against brimtile-testdeck, the real deck server over fake desktop backends.
# One ctest test per file, so that they can run side by side.

# brimtile_web_test(<name> <file> [MISSING <what...>] LABELS <labels...> TIMEOUT <s> [ENV <VAR=value...>])
# Runs the file with node's TAP reporter; ctest counts a file in which node skipped a
# test as skipped. Where programs are MISSING the test only says which, and skips, or
# fails under the test command.
function(brimtile_web_test name file)
  cmake_parse_arguments(ARG "" "TIMEOUT" "MISSING;LABELS;ENV" ${ARGN})
  if(ARG_MISSING)
    list(REMOVE_DUPLICATES ARG_MISSING)
    list(JOIN ARG_MISSING ", " _missing)
    brimtile_test_cannot_run(${name} "not installed: ${_missing}" LABELS ${ARG_LABELS})
    return()
  endif()
  add_test(NAME ${name}
    COMMAND ${BRIMTILE_NODE} --test --test-reporter=tap ${file}
    WORKING_DIRECTORY ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} PROCESSORS 2 LABELS "${ARG_LABELS}"
    SKIP_REGULAR_EXPRESSION "\n# skip(ped)? [1-9]" ENVIRONMENT "${ARG_ENV}")
endfunction()

find_program(BRIMTILE_NODE node)
find_program(BRIMTILE_XVFB Xvfb)
find_program(BRIMTILE_XDOTOOL xdotool)
find_program(BRIMTILE_DBUS_SEND dbus-send)
set(_browser_missing)
set(_desktop_missing)
if(NOT BRIMTILE_NODE)
  list(APPEND _browser_missing "node (Debian package nodejs)")
  list(APPEND _desktop_missing "node (Debian package nodejs)")
endif()
if(NOT EXISTS /usr/bin/chromium)
  list(APPEND _browser_missing "/usr/bin/chromium (Debian package chromium)")
endif()
if(NOT BRIMTILE_XVFB)
  list(APPEND _desktop_missing "Xvfb (Debian package xvfb)")
endif()
if(NOT BRIMTILE_DBUS_SEND)
  list(APPEND _desktop_missing "dbus-send (Debian package dbus-bin)")
endif()
if(NOT EXISTS /usr/libexec/at-spi-bus-launcher)
  list(APPEND _desktop_missing "/usr/libexec/at-spi-bus-launcher (Debian package at-spi2-core)")
endif()

foreach(_suite pairing buttons live layout look desk)
  brimtile_web_test(deck_web_${_suite} ${_suite}.test.mjs MISSING ${_browser_missing} LABELS web TIMEOUT 400
    ENV BRIMTILE_TEST_SERVER=$<TARGET_FILE:brimtile-testdeck> QT_QPA_PLATFORM=offscreen AVAHI_COMPAT_NOWARN=1)
endforeach()

# A desktop of the test's own (desktop.mjs: Xvfb, a session bus and the accessibility
# bus) ends everything it started, what its bus started on demand included.
brimtile_web_test(deck_web_desktop desktop.test.mjs MISSING ${_desktop_missing} LABELS web x11 TIMEOUT 120)

# The deck against the real app on such a desktop, approved or refused in the app's
# own window.
set(_approval_missing ${_browser_missing} ${_desktop_missing})
if(NOT BRIMTILE_XDOTOOL)
  list(APPEND _approval_missing "xdotool (Debian package xdotool)")
endif()
brimtile_web_test(deck_web_approval approval.test.mjs MISSING ${_approval_missing} LABELS web x11 TIMEOUT 400
  ENV BRIMTILE_APP=$<TARGET_FILE:brimtile> AVAHI_COMPAT_NOWARN=1)
