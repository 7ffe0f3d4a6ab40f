brimtile_test(test_net
  SOURCES netsupport.cpp test_connection.cpp test_server.cpp test_eventhub.cpp
  LIBS brimtile_http
  TIMEOUT 120)
