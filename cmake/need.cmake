# What each preset needs from the system: a missing tool or library stops the configure, naming the Debian package that brings it.

# Each preset sets it to its own name (CMakePresets.json's base preset).
set(QUILLORN_PRESET "" CACHE STRING "The preset this build is configured by, whose packages a message of a missing one names")

# The packages that cmake/packages.txt lists for the preset NAME, in VARIABLE
# (empty for a preset it does not name).
function(quillorn_preset_packages variable name)
  set(found "")
  file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/packages.txt lines REGEX "^preset ")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^preset ([^:]*):(.*)$" matched "${line}")
    separate_arguments(names UNIX_COMMAND "${CMAKE_MATCH_1}")
    if(name IN_LIST names)
      separate_arguments(found UNIX_COMMAND "${CMAKE_MATCH_2}")
      break()
    endif()
  endforeach()
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# Stops the configure: WHAT is missing, and PACKAGE is the Debian package that
# brings it; a further argument says what to do after installing it. Where
# dpkg can tell, every other package the preset (QUILLORN_PRESET) needs and
# lacks is named too, so that one install brings them all.
function(quillorn_missing what package)
  set(others "")
  # Where every Debian system has it; not looked for, which a test that hides
  # the system's programs from CMake would stop.
  set(dpkg_query /usr/bin/dpkg-query)
  if(QUILLORN_PRESET AND EXISTS ${dpkg_query})
    quillorn_preset_packages(packages "${QUILLORN_PRESET}")
    foreach(other IN LISTS packages)
      execute_process(COMMAND ${dpkg_query} -W -f=\${Status} ${other}
                      OUTPUT_VARIABLE status ERROR_QUIET)
      if(NOT other STREQUAL package AND NOT status STREQUAL "install ok installed")
        list(APPEND others ${other})
      endif()
    endforeach()
  endif()
  set(all "")
  if(others)
    list(JOIN others " " others)
    set(all "\nThe preset ${QUILLORN_PRESET} lacks more; all at once: sudo apt-get install ${package} ${others}")
  endif()
  message(FATAL_ERROR "${what} not found: install the Debian package ${package} "
                      "(sudo apt-get install ${package})${ARGN}${all}")
endfunction()

# Sets VARIABLE to the first of the programs found, or stops naming PACKAGE:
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
    quillorn_missing("${name} (for find_package)" ${package})
  endif()
endmacro()

# Run before project(), which would report a missing compiler or build
# program without its package, or with a misleading second error. A toolchain
# file names its own compiler and checks it itself.
function(quillorn_need_build_tools)
  if(CMAKE_GENERATOR STREQUAL "Ninja")
    quillorn_need_program(CMAKE_MAKE_PROGRAM ninja-build NAMES ninja-build ninja)
  endif()
  if(QUILLORN_FUZZ)
    quillorn_need_fuzzer()
  elseif(NOT CMAKE_CXX_COMPILER AND NOT DEFINED ENV{CXX} AND NOT CMAKE_TOOLCHAIN_FILE)
    quillorn_need_program(QUILLORN_DEFAULT_CXX g++ NAMES c++ g++ clang++)
  endif()
endfunction()

# The fuzz target's compiler, clang, and its libFuzzer and sanitizer runtimes,
# which come in a package named after clang's major version.
function(quillorn_need_fuzzer)
  quillorn_need_program(QUILLORN_FUZZ_CXX clang NAMES ${CMAKE_CXX_COMPILER})
  execute_process(COMMAND ${QUILLORN_FUZZ_CXX} -dumpversion OUTPUT_VARIABLE version)
  execute_process(COMMAND ${QUILLORN_FUZZ_CXX} -print-target-triple OUTPUT_VARIABLE triple)
  string(REGEX MATCH "^[0-9]+" major "${version}")
  string(REGEX MATCH "^[^-]+" arch "${triple}")
  # clang gives back the bare name of a file it does not have.
  execute_process(COMMAND ${QUILLORN_FUZZ_CXX} -print-file-name=libclang_rt.fuzzer-${arch}.a
                  OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${runtime}")
    quillorn_missing("clang's libFuzzer runtime ${runtime}" libclang-rt-${major}-dev)
  endif()
endfunction()
