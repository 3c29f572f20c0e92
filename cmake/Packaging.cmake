# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# The Debian package: `cpack -G DEB` in a build directory packs what `cmake --install` installs.
set(PARMODEN_MAINTAINER "parmoden maintainers <parmoden@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

# A native package: its changelog is the Debian changelog, signed by the package's maintainer.
file(STRINGS cmake/debian/changelog.in changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^parmoden \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog.in has no entry for version ${PROJECT_VERSION} on top")
endif()
configure_file(cmake/debian/changelog.in debian/changelog @ONLY)
parmoden_gzip(${CMAKE_CURRENT_BINARY_DIR}/debian/changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz cmake/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME parmoden)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${PARMODEN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "colour-coded BBS bulletin from a toss/scan mail log")
set(CPACK_PACKAGE_DESCRIPTION
    "parmoden reads the activity log that a toss/scan mail program leaves
after each mail run and appends one colour-coded line per log line to a
bulletin, a display file with @X colour codes, so that callers of the BBS
see what the last mail runs brought in. Colours and paths come from
PARMODEN.CFG in the current directory; parmoden --check shows what a run
would meet without changing anything.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PARMODEN_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripPackagedBinaries.cmake)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PARMODEN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
