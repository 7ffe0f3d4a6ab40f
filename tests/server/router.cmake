brimtile_test(test_router
  SOURCES netsupport.cpp test_router.cpp
  LIBS brimtile_core)
