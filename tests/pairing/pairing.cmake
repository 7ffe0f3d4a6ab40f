brimtile_test(test_pairing
  SOURCES
    test_appdata.cpp
    test_computeridentity.cpp
    test_pairing.cpp
  LIBS brimtile_pairing brimtile_platform_linux)
