brimtile_test(test_router
  SOURCES ../http/netsupport.cpp test_router.cpp
  LIBS brimtile_core)
