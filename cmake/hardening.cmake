# Hardening of the shipped program: dpkg-buildflags' own flags for the dynamic Debian build, and for a static program what it can use.
option(QUILLORN_HARDEN "Build the program hardened: with dpkg-buildflags' hardening flags when linked dynamically, with a stack protector and fortified C library calls when linked statically" OFF)

# The flags of KIND (CPPFLAGS, CXXFLAGS, LDFLAGS) that dpkg-buildflags gives for
# all of its hardening and not for none of it, in VARIABLE: the hardening flags
# alone, without the optimisation, debug and path flags both have.
function(quillorn_dpkg_hardening variable kind)
  foreach(setting "+all" "-all")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${setting}
                            ${QUILLORN_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags${setting} UNIX_COMMAND "${flags}")
  endforeach()
  list(REMOVE_ITEM flags+all ${flags-all})
  set(${variable} ${flags+all} PARENT_SCOPE)
endfunction()

if(QUILLORN_HARDEN AND NOT MSVC)
  get_target_property(quillorn_link_options quillorn LINK_OPTIONS)
  set(quillorn_dynamic OFF)
  if(NOT "-static" IN_LIST quillorn_link_options)
    set(quillorn_dynamic ON)
    if(QUILLORN_DEB)
      quillorn_need_program(QUILLORN_DPKG_BUILDFLAGS dpkg-dev NAMES dpkg-buildflags)
    else()
      find_program(QUILLORN_DPKG_BUILDFLAGS dpkg-buildflags)
    endif()
  endif()
  if(quillorn_dynamic AND QUILLORN_DPKG_BUILDFLAGS)
    # Linked dynamically, as the .deb is: Debian's hardening as Debian's tool
    # gives it on this system, PIE and the read-only relocations among it.
    quillorn_dpkg_hardening(quillorn_hardening_preprocess CPPFLAGS)
    quillorn_dpkg_hardening(quillorn_hardening_compile CXXFLAGS)
    quillorn_dpkg_hardening(quillorn_hardening_link LDFLAGS)
    set(quillorn_hardening_compile ${quillorn_hardening_preprocess} ${quillorn_hardening_compile})
    target_link_options(quillorn PRIVATE ${quillorn_hardening_link})
    list(JOIN quillorn_hardening_compile " " compile)
    list(JOIN quillorn_hardening_link " " link)
    message(STATUS "quillorn: hardened as dpkg-buildflags says: ${compile}; linked with ${link}")
  else()
    # A static program has no loader to relocate it, so no PIE and no
    # read-only relocations; it is built where dpkg-dev may not be, and the
    # same everywhere, so its flags are these. Only glibc has the checked forms of its calls that
    # fortification chooses; musl's headers have none.
    include(CheckCXXSymbolExists)
    check_cxx_symbol_exists(__GLIBC__ stdlib.h QUILLORN_GLIBC)
    set(quillorn_hardening_compile -fstack-protector-strong -Wformat -Werror=format-security)
    if(QUILLORN_GLIBC)
      list(APPEND quillorn_hardening_compile -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
      set(quillorn_fortified "fortified calls")
    else()
      set(quillorn_fortified "no fortified calls, which the C library lacks")
    endif()
    message(STATUS "quillorn: hardened with a stack protector and ${quillorn_fortified}")
  endif()
  # Fortification works only where the optimiser sees object sizes, so the
  # debug builds stay as they are. Put first, so that the warning set's
  # -Wformat=2 comes after -Wformat and holds.
  foreach(target quillorn_core quillorn)
    target_compile_options(${target} BEFORE PRIVATE ${quillorn_hardening_compile})
  endforeach()
endif()
