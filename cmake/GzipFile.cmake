# cmake -DINPUT=file -DOUTPUT=file.gz -P GzipFile.cmake: compresses as Debian does (best
# compression, no name or time stamp in the header, so the same input gives the same bytes).
execute_process(COMMAND gzip -9n -c ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip -9n ${INPUT} failed: ${status}")
endif()
