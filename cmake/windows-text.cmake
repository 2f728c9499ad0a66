# Writes a text file for Windows readers with CR LF line ends: cmake -DIN=file -DOUT=file [-DMANDOC=mandoc] -P this.
# With MANDOC, IN is a manual page and OUT gets it rendered as HTML.
if(MANDOC)
  execute_process(COMMAND ${MANDOC} -T html ${IN} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "mandoc -T html ${IN} failed: ${status}")
  endif()
else()
  file(READ ${IN} text)
endif()
# A checkout may have CR LF already; each line end becomes exactly one CR LF.
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
