# SPDX-FileCopyrightText: 2026 The parmoden developers
# SPDX-License-Identifier: MIT
# cmake -DGZIP=gzip -DINPUT=file -DOUTPUT=file.gz -P GzipFile.cmake: compresses as Debian does
# (best compression, no name or time stamp in the header, so the same input gives the same bytes).
# Makefile generators, unlike Ninja, do not create the output's directory.
get_filename_component(output_directory ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_directory})
execute_process(COMMAND ${GZIP} -9n -c ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip -9n ${INPUT} failed: ${status}")
endif()
