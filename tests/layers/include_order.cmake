# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# Fails when a source file includes a header of a folder that its own folder may not depend on.
# Run as: cmake -DSOURCE_DIR=<project> -DLAYER_ORDER=<build>/layer_order.cmake -P include_order.cmake
# The layers and what each may include, as the build's DEPENDS lists give them.
include(${LAYER_ORDER})

set(violations "")
foreach(layer ${layers})
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" folder "${line}")
      list(FIND layers "${folder}" known)
      list(FIND allowed_${layer} "${folder}" permitted)
      if(known GREATER_EQUAL 0 AND permitted LESS 0)
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        string(APPEND violations "  ${name}: ${line}\n")
      endif()
    endforeach()
    # Only the platform layer speaks to the operating system.
    if(NOT layer STREQUAL "platform")
      file(STRINGS "${source}" system REGEX "^#include <(unistd|fcntl|termios|poll|signal)\\.h>|^#include <sys/")
      foreach(line ${system})
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        string(APPEND violations "  ${name}: ${line} (POSIX outside platform/)\n")
      endforeach()
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes against the layer order:\n${violations}")
endif()
