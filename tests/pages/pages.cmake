brimtile_test(test_pages
  SOURCES test_pagemodels.cpp
  LIBS brimtile_pages)
