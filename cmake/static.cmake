# Static linking of the program, so that a run does not pay for loading shared libraries at start-up.
option(QUILLORN_STATIC "Link the program statically (or at least its C++ runtime)" OFF)

if(QUILLORN_STATIC AND NOT MSVC)
  include(CheckCXXSourceCompiles)
  include(CMakePushCheckState)

  # Each candidate is tried by linking a small program with it; the first that links is used.
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  check_cxx_source_compiles("int main() { return 0; }" QUILLORN_LINKS_FULLY_STATIC)
  cmake_pop_check_state()

  if(QUILLORN_LINKS_FULLY_STATIC)
    target_link_options(quillorn PRIVATE -static)
    message(STATUS "quillorn: linked fully statically")
  else()
    cmake_push_check_state(RESET)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-libstdc++ -static-libgcc)
    check_cxx_source_compiles("int main() { return 0; }" QUILLORN_LINKS_RUNTIME_STATIC)
    cmake_pop_check_state()
    if(QUILLORN_LINKS_RUNTIME_STATIC)
      target_link_options(quillorn PRIVATE -static-libstdc++ -static-libgcc)
      message(STATUS "quillorn: no static C library here; the C++ runtime alone is linked statically")
    else()
      message(STATUS "quillorn: no static runtime here; linked dynamically")
    endif()
  endif()
endif()
