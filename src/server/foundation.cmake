# The helpers every store and the server share: JSON coding, stored files,
# token helpers, logging.
brimtile_library(brimtile_foundation
  SOURCES
    jsoncoding.cpp
    logging.cpp
    storedfile.cpp
    tokens.cpp
  LIBS brimtile_platform)
