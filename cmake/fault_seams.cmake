# The fault seams of a test build: tests/support/faults.cpp linked into a harness, and the
# library's calls of memory and of the OS layer's reads, writes and exit sent through it
# by the linker (--wrap). The program links none of it, so it carries no seam and no check of one.

# The linker can't send a call to a wrapper when the function called is still
# link-time optimised code: the library carries the compiled code beside it
# (which GCC adds only when it optimises at link time), and a harness, compiled
# and linked without link-time optimisation, takes that.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(quillorn_core PRIVATE -ffat-lto-objects)
endif()

# Sets VARIABLE to the library a harness links: quillorn_core, or where its
# objects are link-time optimised and hold no compiled code beside (clang's),
# a copy of it compiled without, with the library's every other option. Called
# once the library is complete, after its hardening.
function(quillorn_harness_core variable)
  get_target_property(lto quillorn_core INTERPROCEDURAL_OPTIMIZATION)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR NOT lto)
    set(${variable} quillorn_core PARENT_SCOPE)
    return()
  endif()
  if(NOT TARGET quillorn_core_without_lto)
    get_target_property(sources quillorn_core SOURCES)
    list(TRANSFORM sources PREPEND "${PROJECT_SOURCE_DIR}/")
    add_library(quillorn_core_without_lto STATIC ${sources})
    foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                     INTERFACE_LINK_OPTIONS)
      get_target_property(value quillorn_core ${property})
      if(value)
        set_property(TARGET quillorn_core_without_lto PROPERTY ${property} ${value})
      endif()
    endforeach()
    quillorn_without_lto(quillorn_core_without_lto)
  endif()
  set(${variable} quillorn_core_without_lto PARENT_SCOPE)
endfunction()

# Compiles and links target without link-time optimisation, whether a preset or the flags ask for it.
function(quillorn_without_lto target)
  set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION OFF)
  target_compile_options(${target} PRIVATE -fno-lto)
  target_link_options(${target} PRIVATE -fno-lto)
endfunction()

function(quillorn_fault_seams target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/faults.cpp)
  target_link_options(${target} PRIVATE
    LINKER:--wrap=memory_block
    LINKER:--wrap=os_read LINKER:--wrap=os_write LINKER:--wrap=os_exit)
  quillorn_without_lto(${target})
endfunction()
