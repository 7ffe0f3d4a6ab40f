# Data folder and migration, computer identity and pairing.
brimtile_library(brimtile_pairing
  SOURCES
    appdata.cpp
    computeridentity.cpp
    pairing.cpp
  LIBS brimtile_base brimtile_platform Qt6::Network)
