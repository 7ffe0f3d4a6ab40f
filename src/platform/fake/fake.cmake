# Fakes of the platform interfaces, for tests (header-only).
add_library(brimtile_platform_fake INTERFACE)
target_link_libraries(brimtile_platform_fake INTERFACE brimtile_platform)
