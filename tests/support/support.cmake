# Test support: a GoogleTest main that runs inside a Qt application object.
foreach(_kind core gui)
  set(_lib brimtile_testmain)
  if(_kind STREQUAL gui)
    set(_lib brimtile_testmain_gui)
  endif()
  add_library(${_lib} STATIC ${CMAKE_CURRENT_LIST_DIR}/testmain.cpp ${CMAKE_CURRENT_LIST_DIR}/testsupport.cpp
              ${CMAKE_CURRENT_LIST_DIR}/silentsocket.cpp)
  target_include_directories(${_lib} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${_lib} PUBLIC GTest::gtest GTest::gmock Qt6::Core Qt6::Network nlohmann_json::nlohmann_json brimtile_platform_fake)
  target_compile_definitions(${_lib} PUBLIC BRIMTILE_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
endforeach()
target_link_libraries(brimtile_testmain_gui PUBLIC Qt6::Widgets)
target_compile_definitions(brimtile_testmain_gui PRIVATE BRIMTILE_TEST_GUI)

# brimtile_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#               [ENV <VAR=value...>] [TIMEOUT <seconds>] [FIXTURES <fixtures...>] [GUI])
# Sources are relative to the calling file's folder. Each test case becomes one
# CTest test. GUI runs the cases inside a QApplication.
function(brimtile_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV;FIXTURES" ${ARGN})
  set(_dir ${CMAKE_CURRENT_LIST_DIR})
  set(_srcs)
  foreach(s IN LISTS ARG_SOURCES)
    list(APPEND _srcs ${_dir}/${s})
  endforeach()
  add_executable(${name} ${_srcs})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE brimtile_testmain_gui ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE brimtile_testmain ${ARG_LIBS})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # The environment each case runs in is compiled into the test program
  # (testmain.cpp sets it before anything else runs), so that it holds however
  # the cases are started.
  set(_env QT_QPA_PLATFORM=offscreen AVAHI_COMPAT_NOWARN=1 ${ARG_ENV})
  list(JOIN _env "\\n" _env)
  set(_envsrc ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cpp)
  file(CONFIGURE OUTPUT ${_envsrc}
       CONTENT "extern const char *const brimtileTestEnvironment;\nconst char *const brimtileTestEnvironment = \"@_env@\";\n"
       @ONLY)
  target_sources(${name} PRIVATE ${_envsrc})
  set(_props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND _props LABELS "${ARG_LABELS}")
  endif()
  if(ARG_FIXTURES)
    list(APPEND _props FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    NO_PRETTY_VALUES # parameterised cases are named by their generators
    PROPERTIES ${_props})
endfunction()

# brimtile_x11_test(<name> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>]
#                   [TIMEOUT <seconds>])
# A test program on an X server of its own: tests/actions/x11main.cpp starts
# a private Xvfb and runs the cases in a QApplication on the xcb platform;
# without Xvfb they skip, or fail under the test command. Sources are
# relative to the calling file's folder; the cases are labelled x11.
function(brimtile_x11_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  set(_srcs ${PROJECT_SOURCE_DIR}/tests/actions/x11main.cpp ${PROJECT_SOURCE_DIR}/tests/support/testsupport.cpp)
  foreach(s IN LISTS ARG_SOURCES)
    list(APPEND _srcs ${CMAKE_CURRENT_LIST_DIR}/${s})
  endforeach()
  add_executable(${name} ${_srcs})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Widgets GTest::gtest PkgConfig::BRIMTILE_RUNNER_X11)
  target_compile_definitions(${name} PRIVATE BRIMTILE_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(_env QT_QPA_PLATFORM=offscreen ${ARG_ENV})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS x11 ENVIRONMENT "${_env}")
endfunction()

# brimtile_test_cannot_run(<name> <what is missing> [LABELS <labels...>])
# Registers, in place of a test whose programs are not installed here, one
# that says what is missing and skips, or fails under the test command
# (BRIMTILE_TESTS_MUST_RUN=1), as BRIMTILE_SKIP() does in C++ tests.
function(brimtile_test_cannot_run name missing)
  cmake_parse_arguments(ARG "" "" "LABELS" ${ARGN})
  add_test(NAME ${name}
    COMMAND sh -c "echo \"cannot run here: $1\"; if [ \"$BRIMTILE_TESTS_MUST_RUN\" = 1 ]; then exit 1; fi; exit 77"
            sh "${missing}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 LABELS "${ARG_LABELS}")
endfunction()
