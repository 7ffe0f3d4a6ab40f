# The helpers every other library shares, on Qt Core alone: JSON and
# property-list coding, stored files, tokens, logging, the clock, the
# resource folder, the translation tables, the icon catalogue, and helper
# programs: finding them on PATH and running them to their end with an
# environment taken once on the main thread.
brimtile_library(brimtile_base
  SOURCES
    childprocess.cpp
    clock.cpp
    environment.cpp
    iconcatalog.cpp
    jsoncoding.cpp
    logging.cpp
    propertylist.cpp
    resources.cpp
    storedfile.cpp
    tokens.cpp
    translations.cpp
    xdg.cpp)
