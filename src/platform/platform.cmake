# Platform layer: small interfaces over the desktop's facilities, with their
# Linux backends. Fakes for tests live in brimtile_platform_fakes.
brimtile_library(brimtile_platform
  SOURCES
    clock.cpp
    resources.cpp
  LIBS Qt6::Network)

add_library(brimtile_platform_fakes INTERFACE)
target_link_libraries(brimtile_platform_fakes INTERFACE brimtile_platform)
