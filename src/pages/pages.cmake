# The desktop windows' pages: the window models that give QML the core's
# state and operations in the forms it takes (the core itself stays free of
# them), the QML module Brimtile.Pages with the models it is handed (window
# model, sidebar, appearance), the palette, the icon image
# provider and the main window that hosts them; and the models of the tray
# menu and icon, the approval window, the QR image of the pair link, relative
# times, the general and devices pages and software updates. Only the app and
# its tests link it; the core never does.
find_package(Qt6 REQUIRED COMPONENTS Qml Quick Svg)

qt_add_library(brimtile_pages STATIC)
set(_sources
  appearance.cpp approval.cpp approvalwindow.cpp
  buttoneditor.cpp buttonspagemodel.cpp
  claudeconnectpagemodel.cpp claudewatchpagemodel.cpp copyfeedback.cpp deckgeometry.cpp devicespage.cpp feedspagemodel.cpp generalpage.cpp
  iconimageprovider.cpp mainwindow.cpp pagemodels.cpp pageslogging.cpp palette.cpp qrimage.cpp relativetime.cpp
  sidebarmodel.cpp trayicon.cpp traymenu.cpp updatesmodel.cpp windowmodel.cpp windowsection.cpp
  widgetspagemodel.cpp windowfront.cpp windowtoggle.cpp
  shortcutrecordermodel.cpp iconpickermodel.cpp editorkit.cpp appchoosermodel.cpp editorrowmodels.cpp filechoosermodel.cpp
  claudeexamples.cpp widgetcards.cpp)
list(APPEND _sources claudecodepage.cpp claudesheetholder.cpp)
list(TRANSFORM _sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
target_sources(brimtile_pages PRIVATE ${_sources})
target_include_directories(brimtile_pages PUBLIC ${PROJECT_SOURCE_DIR}/src)
# The type registrar includes qmltypes.h by its bare name.
target_include_directories(brimtile_pages PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brimtile_pages PUBLIC
  brimtile_core brimtile_claude brimtile_actions brimtile_pairing brimtile_deck brimtile_feeds
  PkgConfig::QRENCODE PkgConfig::BRIMTILE_ICU nlohmann_json::nlohmann_json
  Qt6::Gui Qt6::Qml Qt6::Quick Qt6::Svg)

set(_qml
  Main.qml MainContent.qml WindowSidebar.qml SidebarRow.qml SidebarChip.qml PlaceholderPage.qml
  PageHero.qml SettingsGroup.qml SettingRow.qml RowDivider.qml RowToggle.qml ShowPicker.qml
  PercentStepper.qml PaneTabs.qml HoverHighlight.qml CapsuleButton.qml MaterialIcon.qml IconChip.qml
  NeutralChip.qml Styles.qml
  DeckStage.qml SizeStage.qml ExamplesStrip.qml ExampleTile.qml ExampleBig.qml ExampleSmall.qml
  ExampleBar.qml ExampleChart.qml DeckButtonTile.qml ButtonPreview.qml TileBackground.qml
  SoonPage.qml DeckGlimpse.qml BrimtileWordmark.qml ApprovalView.qml
  ButtonsPageView.qml ButtonEditorSheet.qml ButtonRow.qml EmojiPicker.qml ChoicePicker.qml DeleteDialog.qml
  RowButton.qml AddressText.qml DevicesPageView.qml GeneralPageView.qml
  PlainButton.qml ShortcutRecorder.qml SearchField.qml IconPicker.qml ColorDots.qml FileLabel.qml
  AppIconView.qml AccessibilityRow.qml MonitorNowRow.qml AppChooserSheet.qml FileChooserSheet.qml
  SessionStar.qml ClaudeExamples.qml SessionExamples.qml ClaudeBanner.qml LineChip.qml
  SegmentedPicker.qml WidgetExample.qml WidgetCardView.qml WidgetsPageView.qml)
list(APPEND _qml ClaudePageView.qml ClaudeNoticesView.qml ClaudeConnectSheetView.qml FeedSourceRow.qml
  ClaudeConnectPopup.qml PickerBox.qml)
set(_qml_paths)
foreach(_file IN LISTS _qml)
  set(_path ${CMAKE_CURRENT_LIST_DIR}/qml/${_file})
  # Served as qrc:/Brimtile/Pages/<file>, whatever folder the build runs from.
  set_source_files_properties(${_path} PROPERTIES QT_RESOURCE_ALIAS ${_file})
  list(APPEND _qml_paths ${_path})
endforeach()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/qml/Styles.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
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
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/qmltypes.h ${CMAKE_CURRENT_LIST_DIR}/qmltypes.cpp
  RESOURCES ${_assets})
