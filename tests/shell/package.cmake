# The Debian package: built once with CPack from the install rules into
# package-test/ (the fixture), then unpacked with dpkg-deb and its program
# started with a fresh home; lintian reads it.
set(BRIMTILE_PACKAGE_TEST_DIR ${PROJECT_BINARY_DIR}/package-test)
add_test(NAME Package.BuildsWithCPack
         COMMAND bash -c "rm -rf \"$0\" && cpack -G DEB --config \"$1/CPackConfig.cmake\" -B \"$0\""
                 ${BRIMTILE_PACKAGE_TEST_DIR} ${PROJECT_BINARY_DIR})
set_tests_properties(Package.BuildsWithCPack PROPERTIES FIXTURES_SETUP brimtile_package LABELS package TIMEOUT 900)

brimtile_test(test_package
  SOURCES apptesting.cpp test_package.cpp
  LIBS brimtile_pairing brimtile_base Qt6::Network
  LABELS package
  FIXTURES brimtile_package
  TIMEOUT 300)
add_dependencies(test_package brimtile brimtile_package_doc)
target_compile_definitions(test_package PRIVATE
  BRIMTILE_APP_EXECUTABLE="$<TARGET_FILE:brimtile>"
  BRIMTILE_PACKAGE_DIR="${BRIMTILE_PACKAGE_TEST_DIR}")
