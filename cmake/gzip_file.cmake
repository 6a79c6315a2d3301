# SPDX-License-Identifier: MIT
# cmake -DIN=file -DOUT=file.gz -DGZIP=gzip -P gzip_file.cmake: compresses
# one file, with no name or time stamp in it (-n), so that the same
# file always gives the same bytes.
execute_process(COMMAND ${GZIP} -n -9 -c ${IN} OUTPUT_FILE ${OUT}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed for ${IN}")
endif()
