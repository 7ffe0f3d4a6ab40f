find_package(Qt6 REQUIRED COMPONENTS Test Qml)

brimtile_test(test_actions
  SOURCES
    test_action.cpp
    test_actionstore.cpp
    test_buttondraft.cpp
    test_iconcatalog.cpp
    test_launchatlogin.cpp
    test_platformbits.cpp
  LIBS brimtile_actions brimtile_platform_linux Qt6::Test Qt6::Qml)

# The same code with a resource folder that holds no deck web app.
brimtile_test(test_actions_noweb
  SOURCES test_nowebfolder.cpp
  LIBS brimtile_actions)
