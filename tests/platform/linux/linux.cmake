# Runs a private D-Bus system bus and avahi-daemon inside a network namespace
# of its own; skips where that is not permitted.
brimtile_test(test_dnssd
  SOURCES ../../http/netsupport.cpp test_dnssd.cpp
  LIBS brimtile_platform_linux brimtile_http
  LABELS dnssd
  TIMEOUT 120)
