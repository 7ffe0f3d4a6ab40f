# HTTP framing of the deck server (request parser, response writer, JSON and
# error answers) and the local-network checks the router applies.
brimtile_library(brimtile_http
  SOURCES
    httprequest.cpp
    httpresponse.cpp
    localnetwork.cpp
  LIBS brimtile_foundation Qt6::Network)
