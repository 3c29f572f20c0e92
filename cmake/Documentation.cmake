# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# The manual pages and the examples, for an install without the Debian package; the package
# installs the same files through its debhelper files (debian/parmoden.manpages, .examples).
option(PARMODEN_INSTALL_DOCS "Install the manual pages and the examples (debian/rules turns it off)"
       ON)
if(PARMODEN_INSTALL_DOCS)
  # Every page in doc/ and every file in example/, whichever there are by now.
  file(GLOB manual_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.1)
  install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  file(GLOB examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/example/*)
  file(GLOB example_scripts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/example/*.sh)
  list(REMOVE_ITEM examples ${example_scripts})
  install(FILES ${examples} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(PROGRAMS ${example_scripts} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

if(PARMODEN_TESTS)
  add_test(NAME Examples.AfterMailRunScript
    COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/event-script-test.sh
            ${PROJECT_SOURCE_DIR}/example $<TARGET_FILE:parmoden>)
  set_tests_properties(Examples.AfterMailRunScript PROPERTIES TIMEOUT 600)
endif()
