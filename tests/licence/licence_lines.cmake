# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# Fails when a source, script or build file does not say its licence in its first lines, so that
# a file added later keeps the project's terms with it.
# Run as: cmake -DSOURCE_DIR=<project> -P licence_lines.cmake
set(folders atxcat bench bulletin check cmake config display_code doc example failure fuzz io log once
    platform run scripts tests)
set(patterns *.cpp *.h *.c *.sh *.py *.cmake *.1 CMakeLists.txt)

set(files "${SOURCE_DIR}/main.cpp" "${SOURCE_DIR}/CMakeLists.txt" "${SOURCE_DIR}/.ci/run")
foreach(folder ${folders})
  foreach(pattern ${patterns})
    file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/${pattern}")
    list(APPEND files ${found})
  endforeach()
endforeach()
# The package's files that can hold a comment; the changelog, the copyright file and
# source/format cannot.
file(GLOB debian_files "${SOURCE_DIR}/debian/rules" "${SOURCE_DIR}/debian/control"
     "${SOURCE_DIR}/debian/*.manpages" "${SOURCE_DIR}/debian/*.examples"
     "${SOURCE_DIR}/debian/source/options" "${SOURCE_DIR}/debian/tests/*")
list(APPEND files ${debian_files})
list(REMOVE_DUPLICATES files)

set(missing "")
foreach(file ${files})
  file(STRINGS "${file}" head LIMIT_COUNT 4)
  string(FIND "${head}" "SPDX-License-Identifier: MIT" at)
  if(at LESS 0)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
    string(APPEND missing "  ${name}\n")
  endif()
endforeach()

if(missing)
  message(FATAL_ERROR "files without the SPDX-License-Identifier line in their first lines:\n${missing}")
endif()
