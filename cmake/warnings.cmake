# The warning set every target of ours is built with.
function(quillorn_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
      -Wcast-qual -Wformat=2 -Wundef -Wmissing-declarations -Wnon-virtual-dtor
      -Wold-style-cast -Wnull-dereference -Wdouble-promotion)
  endif()
endfunction()
