# What `make install` and the Debian package hold: the program, its menu entry, icon and manual
# page; and the package's own description for CPack.
include(GNUInstallDirs)

# Installing (and so packaging) needs only the program, not the tests and benchmarks of `all`.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(GLIMMERDECK_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(GLIMMERDECK_MANUAL_PAGE ${CMAKE_CURRENT_BINARY_DIR}/packaging/glimmerdeck.1.gz)

# Manual pages are installed compressed; -n keeps the archive free of names and times.
add_custom_command(
  OUTPUT ${GLIMMERDECK_MANUAL_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${GLIMMERDECK_PACKAGING_DIR}/glimmerdeck.1 > ${GLIMMERDECK_MANUAL_PAGE}
  DEPENDS ${GLIMMERDECK_PACKAGING_DIR}/glimmerdeck.1
  COMMENT "Compressing the manual page")
add_custom_target(glimmerdeck_manual_page DEPENDS ${GLIMMERDECK_MANUAL_PAGE})
# `make install` builds only the program, so the program carries the manual page along.
add_dependencies(glimmerdeck glimmerdeck_manual_page)

install(TARGETS glimmerdeck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${GLIMMERDECK_PACKAGING_DIR}/glimmerdeck.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${GLIMMERDECK_PACKAGING_DIR}/glimmerdeck.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${GLIMMERDECK_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glimmerdeck)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture and video slideshow in your web browser")
set(CPACK_PACKAGE_DESCRIPTION
    "Glimmerdeck scans a folder for pictures and MP4 videos, starts a small web server on the\n"
    "loopback address and plays them full-window in your browser: smart shuffle, keyboard\n"
    "control, a thumbnail drawer, an info card and a folder picker. Open a folder or a picture\n"
    "with it from the file manager; a second one joins the running server.")
string(CONCAT CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Glimmerdeck developers <glimmerdeck@localhost>")
# Worked out from the binary; it is linked so that only the C runtime remains.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils")
include(CPack)
