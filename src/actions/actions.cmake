# The deck's actions: the action model and its JSON form, the action and
# layout stores, the button draft, launch at login, and the runner that
# performs actions through the platform interfaces it is given.
pkg_check_modules(BRIMTILE_ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
brimtile_library(brimtile_actions
  SOURCES
    action.cpp
    actionrunner.cpp
    actionstore.cpp
    buttondraft.cpp
    keepawake.cpp
    keypresser.cpp
    launchatlogin.cpp
    layoutstore.cpp
    mediacontroller.cpp
    monitorinput.cpp
    powerperformer.cpp
  LIBS brimtile_base brimtile_platform Qt6::Network PkgConfig::BRIMTILE_ICU)
