brimtile_test(test_pairing
  SOURCES
    test_appdata.cpp
    test_computeridentity.cpp
    test_pairing.cpp
    ../platform/test_propertylist.cpp
  LIBS brimtile_pairing)
