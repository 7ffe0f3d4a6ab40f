
# The installed app: desktop entry, icon and resources in their places.
add_test(NAME Install.DesktopEntryIconAndResources
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_check.sh ${PROJECT_BINARY_DIR})
