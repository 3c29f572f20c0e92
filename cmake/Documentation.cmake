# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# The manual pages, gzipped as Debian keeps them, and the examples.
find_program(PARMODEN_GZIP gzip REQUIRED)

# Builds OUTPUT, INPUT gzipped, for a target that depends on it.
function(parmoden_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${PARMODEN_GZIP} -DINPUT=${input} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake
    COMMENT "Compressing ${output}" VERBATIM)
endfunction()

# Every page in doc/, whichever programs have one by now.
file(GLOB manual_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.1)
set(compressed_pages "")
foreach(page ${manual_pages})
  get_filename_component(name ${page} NAME)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.gz)
  parmoden_gzip(${page} ${compressed})
  list(APPEND compressed_pages ${compressed})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES example/PARMODEN.CFG example/toss.log example/parmoden.logrotate
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS example/after-mail-run.sh DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

if(PARMODEN_TESTS)
  add_test(NAME Examples.AfterMailRunScript
    COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/event-script-test.sh
            ${PROJECT_SOURCE_DIR}/example $<TARGET_FILE:parmoden>)
  set_tests_properties(Examples.AfterMailRunScript PROPERTIES TIMEOUT 600)
endif()
