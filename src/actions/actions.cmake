# The deck's actions: the action model and its JSON form, the icon catalogue,
# the translation tables, the action and layout stores, the button draft and
# launch at login.
pkg_check_modules(BRIMTILE_ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
brimtile_library(brimtile_actions
  SOURCES
    action.cpp
    actionstore.cpp
    buttondraft.cpp
    filebookmark.cpp
    iconcatalog.cpp
    launchatlogin.cpp
    layoutstore.cpp
    translations.cpp
    ../platform/linux/desktopapps.cpp
    ../platform/linux/language.cpp
  LIBS brimtile_foundation PkgConfig::BRIMTILE_ICU)
