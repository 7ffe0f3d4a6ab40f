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
