# The deck server on the network: listener, connections, event streams and
# the DNS-SD announcement.
brimtile_library(brimtile_net
  SOURCES
    eventhub.cpp
    httpconnection.cpp
    server.cpp
    ../platform/linux/dnssdpublisher.cpp
    ../platform/linux/openfiles.cpp
  LIBS brimtile_http brimtile_foundation Qt6::DBus Qt6::Network PkgConfig::DNSSD)
