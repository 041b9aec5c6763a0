# The Debian packages, made with CPack from a release build:
#   cmake -S . -B build/deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENDAL_BUILD_TESTS=OFF \
#     -DCMAKE_INSTALL_PREFIX=/usr
#   cmake --build build/deb && (cd build/deb && cpack -G DEB)
# Two packages: quendal (the window, its help, font dependency and desktop
# files) and quendal-check (the checker, its manual pages and JSON schema),
# so that a build server can install the checker without Qt or a font.
# The window font comes from Debian's fonts-wine, so quendal depends on it and
# leaves out the copy that a plain `cmake --install` puts beside the program.

set(CPACK_PACKAGE_NAME quendal)
set(CPACK_PACKAGE_VENDOR "Varnholm Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_amd64")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# One package per component; the font component is left out.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified check)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME quendal)
set(CPACK_DEBIAN_CHECK_PACKAGE_NAME quendal-check)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Varnholm Software <quendal@varnholm.de>")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_DEPENDS "fonts-wine")
# The window's help names the checker, and users of one mostly want the other.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_RECOMMENDS "quendal-check")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Each package's first line is its synopsis; CPACK_PACKAGE_DESCRIPTION_SUMMARY
# stays unset, or CPack would put it above both.
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "shows how heavy a web page is to download
Varnholm Quendal lists a web page and every local file that it names with
SRC, with their sizes, the total, whether the page stays below 35,000 bytes,
and the download times at six connection speeds from 14.4 to 128 kbit/s.
The windows speak German.
.
The package quendal-check gives the same analysis without a window.")
set(CPACK_DEBIAN_CHECK_DESCRIPTION "weighs web pages and whole sites without a window
quendal-check gives the analysis of Varnholm Quendal's window for scripts and
build pipelines: the page and every local file it names, sizes, total and
verdict against a byte budget, for single pages, lists of pages and whole
site folders, as text, JSON or JUnit XML, with an exit status for the
build. It needs neither Qt nor a font.")

# The packages install below /usr, and quendal-check --help names the schema
# where it is installed, so a tree meant for them is configured for /usr.
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(STATUS "The Debian packages install below /usr, but this tree is configured for "
                 "${CMAKE_INSTALL_PREFIX}: quendal-check --help would name the schema there. "
                 "Configure with -DCMAKE_INSTALL_PREFIX=/usr before cpack -G DEB.")
endif()

include(CPack)
