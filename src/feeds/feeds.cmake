# Feeds posted by local tools, their deck form and pacing, and the computer's
# statistics with the stats feed.
brimtile_library(brimtile_feeds
  SOURCES
    feedinfo.cpp
    feedpacer.cpp
    feedsource.cpp
    feedstore.cpp
    feedtext.cpp
    stats.cpp
    statsfeed.cpp
    systemmonitor.cpp
  LIBS brimtile_base brimtile_platform)
