# Claude Code integration: discovery, the installed scripts and settings.json
# edits, the agents poller, the watch with its notices and the connect and
# disconnect flows the pages drive.
brimtile_library(brimtile_claude
  SOURCES
    claudecodescripts.cpp
    claudecodesetup.cpp
    claudeagents.cpp
    claudecodewatch.cpp
    claudeconnectsheet.cpp
    claudefiles.cpp
  LIBS brimtile_feeds brimtile_base brimtile_platform)
