brimtile_test(test_foundation
  SOURCES test_jsoncoding.cpp test_storedfile.cpp test_tokens.cpp
  LIBS brimtile_foundation)
