# Hardening of the shipped program, as Debian's dpkg-buildflags hardens: what a static program can use, and more for a dynamic one.
option(QUILLORN_HARDEN "Build the program with a stack protector and fortified C library calls (and, linked dynamically, as PIE with read-only relocations)" OFF)

if(QUILLORN_HARDEN AND NOT MSVC)
  # Fortification works only where the optimiser sees object sizes, so the
  # debug builds stay as they are. The compiler may define a level of its own.
  # Put first, so that the warning set's -Wformat=2 comes after -Wformat and holds.
  # Only glibc has the checked forms of its calls that fortification chooses;
  # musl's headers have none, and the program built against them is not fortified.
  include(CheckCXXSymbolExists)
  check_cxx_symbol_exists(__GLIBC__ stdlib.h QUILLORN_GLIBC)
  set(quillorn_hardening_compile -fstack-protector-strong -Wformat -Werror=format-security)
  if(QUILLORN_GLIBC)
    list(APPEND quillorn_hardening_compile -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    set(quillorn_fortified "fortified calls")
  else()
    set(quillorn_fortified "no fortified calls, which the C library lacks")
  endif()
  foreach(target quillorn_core quillorn)
    target_compile_options(${target} BEFORE PRIVATE ${quillorn_hardening_compile})
  endforeach()

  # Position independence and read-only relocations are for a program that the
  # dynamic loader relocates; a static program has no loader to ask.
  get_target_property(quillorn_link_options quillorn LINK_OPTIONS)
  if(NOT "-static" IN_LIST quillorn_link_options)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
    set_target_properties(quillorn PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # The library's code ends up in the program, so it is compiled for a PIE too.
    target_compile_options(quillorn_core PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    target_link_options(quillorn PRIVATE LINKER:-z,relro LINKER:-z,now)
    message(STATUS "quillorn: hardened, PIE, with -z relro -z now")
  else()
    message(STATUS "quillorn: hardened with a stack protector and ${quillorn_fortified} (linked statically)")
  endif()
endif()
