# Renders the Windows manual page as HTML, its stylesheet inside, in CR LF: cmake -DMANDOC=mandoc -DIN=page -DSTYLE=css -DOUT=html -P this.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${MANDOC} -T html ${IN} OUTPUT_VARIABLE html RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mandoc -T html ${IN} failed: ${status}")
endif()
# After mandoc's own few rules, so that ours win where both speak.
file(READ ${STYLE} style)
string(REPLACE "</head>" "<style>\n${style}</style>\n</head>" html "${html}")
# file(CONFIGURE) writes each line end as one CR LF, one that is CR LF already
# included. It replaces @NAME@ too, so every @ of the page is kept as @at@.
set(at "@")
string(REPLACE "@" "@at@" html "${html}")
file(CONFIGURE OUTPUT ${OUT} CONTENT "${html}" @ONLY NEWLINE_STYLE CRLF)
