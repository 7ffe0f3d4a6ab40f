brimtile_test(test_base
  SOURCES
    test_childprocess.cpp
    test_clock.cpp
    test_jsoncoding.cpp
    test_propertylist.cpp
    test_result.cpp
    test_storedfile.cpp
    test_testenvironment.cpp
    test_tokens.cpp
  LIBS brimtile_base
  ENV BRIMTILE_TEST_FIRST=one BRIMTILE_TEST_SECOND=two=2)

# The words the app shows, read from the sources and the translation tables.
brimtile_test(test_shownwords
  SOURCES test_shownwords.cpp
  LIBS brimtile_base)
target_compile_definitions(test_shownwords PRIVATE BRIMTILE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
