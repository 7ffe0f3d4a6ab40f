brimtile_test(test_foundation
  SOURCES test_jsoncoding.cpp test_storedfile.cpp test_tokens.cpp test_testenvironment.cpp
  LIBS brimtile_foundation
  ENV BRIMTILE_TEST_FIRST=one BRIMTILE_TEST_SECOND=two=2)
