# The fault seams of a test build: tests/support/faults.cpp linked into a harness, and the
# library's calls of the heap and of the OS layer's reads, writes and exit sent through it
# by the linker (--wrap). The program links none of it, so it carries no seam and no check of one.

# The linker can't send a call to a wrapper when the function called is still
# link-time optimised code: an optimised build's library carries the compiled
# code beside it, and a harness links that.
if(CMAKE_INTERPROCEDURAL_OPTIMIZATION AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(quillorn_core PRIVATE -ffat-lto-objects)
endif()

function(quillorn_fault_seams target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/faults.cpp)
  target_link_options(${target} PRIVATE
    LINKER:--wrap=heap_alloc LINKER:--wrap=heap_room
    LINKER:--wrap=os_read LINKER:--wrap=os_write LINKER:--wrap=os_exit)
  if(CMAKE_INTERPROCEDURAL_OPTIMIZATION)
    set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION OFF)
    target_link_options(${target} PRIVATE -fno-lto)
  endif()
endfunction()
