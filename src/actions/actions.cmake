# The deck's actions: the action model and its JSON form, the icon catalogue,
# the translation tables, the action and layout stores, the button draft and
# launch at login.
brimtile_library(brimtile_actions
  SOURCES
    action.cpp
    iconcatalog.cpp
    translations.cpp
    ../platform/linux/language.cpp
  LIBS brimtile_foundation)
