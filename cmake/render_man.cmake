# SPDX-License-Identifier: MIT
# cmake -DIN=page.1 -DOUT=page.html -DMANDOC=mandoc -P render_man.cmake:
# renders one manual page as HTML, its references to the other pages (d88info(1))
# as links to their files beside it.
execute_process(COMMAND ${MANDOC} -T html -O man=%N.html ${IN}
                OUTPUT_FILE ${OUT} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "mandoc failed for ${IN}")
endif()
