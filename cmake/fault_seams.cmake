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
