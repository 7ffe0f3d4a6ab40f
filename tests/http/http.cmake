brimtile_test(test_http
  SOURCES test_httprequest.cpp test_httpresponse.cpp
  LIBS brimtile_http)

brimtile_test(test_localnetwork
  SOURCES test_localnetwork.cpp
  LIBS brimtile_http)
