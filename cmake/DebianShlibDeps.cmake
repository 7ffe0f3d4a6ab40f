# Run by CPack once the package's files are staged, before the package is
# made: the libraries the staged program links, as dpkg-shlibdeps names their
# Debian packages, join the package's dependencies.
#
# (CPack's own CPACK_DEBIAN_PACKAGE_SHLIBDEPS runs `file` on every staged
# file, two processes each; over the thousands of deck icons that takes many
# minutes, while the only binary is the program.)
set(_staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/brimtile")
if(NOT EXISTS "${_staged}")
  message(FATAL_ERROR "no staged program at ${_staged}")
endif()
# dpkg-shlibdeps reads the package names from a debian/control file.
set(_work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(REMOVE_RECURSE "${_work}")
file(MAKE_DIRECTORY "${_work}/debian")
file(WRITE "${_work}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps -O "${_staged}"
                WORKING_DIRECTORY "${_work}"
                RESULT_VARIABLE _result
                OUTPUT_VARIABLE _output
                ERROR_VARIABLE _error)
if(NOT _result EQUAL 0 OR NOT _output MATCHES "shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${_error}")
endif()
string(REGEX REPLACE ".*shlibs:Depends=([^\n]*).*" "\\1" _libraries "${_output}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_libraries}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
message(STATUS "Package depends on: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
