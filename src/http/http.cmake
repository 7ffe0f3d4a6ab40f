# The deck server on the network: request parser, response writer with the
# JSON and error answers, connections, the listener, event streams and the
# local-network checks.
brimtile_library(brimtile_http
  SOURCES
    eventhub.cpp
    httpconnection.cpp
    httprequest.cpp
    httpresponse.cpp
    localnetwork.cpp
    openfiles.cpp
    server.cpp
  LIBS brimtile_base brimtile_platform Qt6::Network)
