# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` in the build folder makes zorbel_<version>-1_<arch>.deb (the
# version is project(VERSION) of the top-level CMakeLists.txt): the
# programs and their configuration in /usr/lib/zorbel, links in /usr/bin,
# the menu entries, icons and project file type in /usr/share. Debian's own
# triggers refresh the menu, icon and file type caches after installing.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorbel)
set(CPACK_PACKAGE_VENDOR "The zorbel developers")
set(CPACK_PACKAGE_CONTACT "The zorbel developers <zorbel@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo-mosaic designer with batch photo tools")
# The extended description; CPack puts the summary line before it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "zorbel lays a grid of cells over a main image and fills every cell with the\nbest-matching photo from your photo libraries, writing the mosaic as BMP\npages with reports of which photo went where. Includes zorbel-cli, and the\nbatch tools scalder (scale a folder of photos into JPEGs) and sortling\n(sort photos into folders by aspect ratio).")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zorbel.example")
# Library dependencies are read from the programs by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Help commands and "ToolBox" hand documents and folders to the desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# Installed with DESTDIR into /usr whatever CMAKE_INSTALL_PREFIX says, so
# install-time code sees the final prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# What lintian is told about this package (see the file).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME zorbel)
