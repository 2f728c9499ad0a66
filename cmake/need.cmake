# What each preset needs from the system: a missing tool or library stops the configure with the Debian package that brings it.

# Stops the configure: WHAT is missing, and PACKAGE is the Debian package to install.
function(quillorn_missing what package)
  message(FATAL_ERROR "${what} not found: install the Debian package ${package} (sudo apt-get install ${package})")
endfunction()

# Sets VARIABLE to the first of the NAMES found, or stops naming PACKAGE:
# quillorn_need_program(VARIABLE PACKAGE NAMES name... [PATHS dir...]).
function(quillorn_need_program variable package)
  find_program(${variable} ${ARGN})
  if(NOT ${variable})
    cmake_parse_arguments(PARSE_ARGV 2 need "" "" "NAMES;PATHS")
    list(JOIN need_NAMES " or " names)
    quillorn_missing("${names}" ${package})
  endif()
endfunction()

# find_package(NAME) that stops naming PACKAGE when NAME is not found.
macro(quillorn_need_package name package)
  find_package(${name} QUIET)
  if(NOT ${name}_FOUND)
    quillorn_missing("${name} (find_package)" ${package})
  endif()
endmacro()
