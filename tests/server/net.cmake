brimtile_test(test_net
  SOURCES netsupport.cpp test_connection.cpp test_server.cpp test_eventhub.cpp
  LIBS brimtile_net
  TIMEOUT 120)

# Runs a private D-Bus system bus and avahi-daemon inside a network namespace
# of its own; skips where that is not permitted.
brimtile_test(test_dnssd
  SOURCES netsupport.cpp test_dnssd.cpp
  LIBS brimtile_net
  LABELS dnssd
  TIMEOUT 120)
