# The desktop windows: the models that give QML the core's state and
# operations in the forms it takes (the core itself stays free of them) and
# the QML module Brimtile.Pages that draws them. Only the app and its tests
# link it; the core never does.
find_package(Qt6 REQUIRED COMPONENTS Qml Quick Svg)

qt_add_library(brimtile_pages STATIC)
# One folder per page with its models and its QML, the view kit shared by
# the pages, and the window shell (main window, sidebar, tray menu, approval)
# beside them; one QML module over all of them. Every folder is on the
# include path, so headers are included by their bare names (the type
# registrar does the same).
set(_folders kit window general devices buttons widgets claudecode comingsoon)
set(_sources)
set(_qml_paths)
foreach(_folder IN LISTS _folders)
  set(_dir ${CMAKE_CURRENT_LIST_DIR}/${_folder})
  file(GLOB _folder_sources CONFIGURE_DEPENDS ${_dir}/*.cpp ${_dir}/*.h)
  file(GLOB _folder_qml CONFIGURE_DEPENDS ${_dir}/*.qml)
  list(APPEND _sources ${_folder_sources})
  foreach(_path IN LISTS _folder_qml)
    get_filename_component(_file ${_path} NAME)
    # Served as qrc:/Brimtile/Pages/<file>, whatever folder it sits in.
    set_source_files_properties(${_path} PROPERTIES QT_RESOURCE_ALIAS ${_file})
    list(APPEND _qml_paths ${_path})
  endforeach()
  target_include_directories(brimtile_pages PUBLIC ${_dir})
endforeach()
target_sources(brimtile_pages PRIVATE ${_sources})
target_include_directories(brimtile_pages PUBLIC ${PROJECT_SOURCE_DIR}/src)
# The type registrar includes qmltypes.h by its bare name.
target_include_directories(brimtile_pages PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brimtile_pages PUBLIC
  brimtile_http brimtile_claude brimtile_actions brimtile_pairing brimtile_deck brimtile_feeds
  PkgConfig::QRENCODE PkgConfig::BRIMTILE_ICU nlohmann_json::nlohmann_json
  Qt6::Gui Qt6::Qml Qt6::Quick Qt6::Svg)

set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/kit/Styles.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
set(_assets)
foreach(_file wordmark.svg wordmark-dark.svg brimtile.svg)
  set(_path ${PROJECT_SOURCE_DIR}/resources/brand/${_file})
  set_source_files_properties(${_path} PROPERTIES QT_RESOURCE_ALIAS brand/${_file})
  list(APPEND _assets ${_path})
endforeach()

qt_add_qml_module(brimtile_pages
  URI Brimtile.Pages
  VERSION 1.0
  OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/Brimtile/Pages
  RESOURCE_PREFIX /
  QML_FILES ${_qml_paths}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/qmltypes.h
  RESOURCES ${_assets})
