brimtile_test(test_base
  SOURCES
    test_clock.cpp
    test_jsoncoding.cpp
    test_propertylist.cpp
    test_result.cpp
    test_storedfile.cpp
    test_testenvironment.cpp
    test_tokens.cpp
  LIBS brimtile_base
  ENV BRIMTILE_TEST_FIRST=one BRIMTILE_TEST_SECOND=two=2)
