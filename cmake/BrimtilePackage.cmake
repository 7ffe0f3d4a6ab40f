# The Debian package: `cmake --build <build> --target package` (or `cpack` in
# the build folder) makes brimtile_<version>_<arch>.deb from the install rules
# (the program, its resources under share/brimtile, the desktop entry and the
# icon), with the documentation files Debian asks for and the manual page.

set(BRIMTILE_PACKAGE_MAINTAINER "Marlo <brimtile@marlo.app>" CACHE STRING "Maintainer field of the Debian package")

# Debian keeps a package's copyright and changelog in /usr/share/doc/<name>;
# the changelog is compressed, with no time stamp in it.
set(_doc ${PROJECT_BINARY_DIR}/package-doc)
file(MAKE_DIRECTORY ${_doc})
# The documents are dated by the sources, not by the build, so that a build
# of the same sources makes the same files: SOURCE_DATE_EPOCH when it is set
# (as Debian's build tools set it), else the time of the last commit, else
# now (a tree without its history). string(TIMESTAMP) follows
# SOURCE_DATE_EPOCH, set here for the two dates only.
set(_sourceDateEpoch "$ENV{SOURCE_DATE_EPOCH}")
if(_sourceDateEpoch STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE _commitTime OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _gitStatus ERROR_QUIET)
    if(_gitStatus EQUAL 0 AND _commitTime MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${_commitTime})
    endif()
  endif()
endif()
string(TIMESTAMP _changelogDate "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP BRIMTILE_MANUAL_DATE "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${_sourceDateEpoch}")
if(_sourceDateEpoch STREQUAL "")
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
# (A package made here, not from a Debian source package, keeps it as
# changelog.gz.)
configure_file(${PROJECT_SOURCE_DIR}/resources/linux/changelog.in ${_doc}/changelog @ONLY)
add_custom_command(OUTPUT ${_doc}/changelog.gz
  COMMAND gzip -9nkf ${_doc}/changelog
  DEPENDS ${_doc}/changelog
  VERBATIM)
# The manual page, brimtile(1), compressed the same way.
configure_file(${PROJECT_SOURCE_DIR}/resources/linux/brimtile.1.in ${_doc}/brimtile.1 @ONLY)
add_custom_command(OUTPUT ${_doc}/brimtile.1.gz
  COMMAND gzip -9nkf ${_doc}/brimtile.1
  DEPENDS ${_doc}/brimtile.1
  VERBATIM)
add_custom_target(brimtile_package_doc ALL DEPENDS ${_doc}/changelog.gz ${_doc}/brimtile.1.gz)
install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/copyright ${_doc}/changelog.gz
        DESTINATION share/doc/brimtile)
install(FILES ${_doc}/brimtile.1.gz DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brimtile)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Marlo)
set(CPACK_PACKAGE_CONTACT "${BRIMTILE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control deck on a phone or browser for this computer")
set(CPACK_PACKAGE_DESCRIPTION "Brimtile turns a phone, a tablet or any browser on the local network into a
control deck for the desktop. It lives in the tray, serves the deck web app
and a JSON API over a small HTTP server announced over DNS-SD, pairs
devices, runs actions when deck buttons are tapped and streams system
stats and feeds, Claude Code's usage limits among them.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://marlo.app/")
# The libraries the program links come from dpkg-shlibdeps over the staged
# program (DebianShlibDeps.cmake, run by CPack before it makes the package);
# the programs it runs and the Qt modules it loads at run time are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianShlibDeps.cmake)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "jq, curl, libglib2.0-bin, qt6-qpa-plugins, qml6-module-qtquick, qml6-module-qtqml-workerscript, qml6-module-qtquick-window, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes")
# Recommended: what the program itself uses when it is there. avahi-daemon
# announces the deck's .local address; fonts-noto-color-emoji draws the emoji
# of button labels in the windows; on a Wayland desktop qt6-wayland is Qt's
# platform there, wl-clipboard's wl-copy takes copies from the background on
# a desktop with the data-control protocol (KDE's, sway), and through
# xdg-desktop-portal the desktop's backend tells the colour scheme (on X11
# too) and, on Wayland, presses shortcut keys. A backend belongs to a desktop
# and comes with it (GNOME's and Plasma's bring theirs): recommending one
# would install that desktop's shell, session and display manager on any
# other, so they are only suggested.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "avahi-daemon, fonts-noto-color-emoji, qt6-wayland, wl-clipboard, xdg-desktop-portal")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-desktop-portal-gnome, xdg-desktop-portal-kde")
include(CPack)
