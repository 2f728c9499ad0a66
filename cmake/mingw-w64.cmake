# Cross-compiles 64-bit Windows programs with MinGW-w64, linked statically, runnable here under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The win32 thread model needs no winpthreads; nothing here starts a thread.
include(${CMAKE_CURRENT_LIST_DIR}/need.cmake)
quillorn_need_program(CMAKE_CXX_COMPILER g++-mingw-w64-x86-64 NAMES x86_64-w64-mingw32-g++-win32 x86_64-w64-mingw32-g++)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One .exe with the C and C++ runtimes inside: nothing to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# How the build starts its programs: through wine, which Debian keeps out of
# PATH. wine's own notes stay off standard error; arguments reach it as UTF-8,
# which it hands to the program in the Windows code page. env and setarch exec
# the next program in their own place, so the process a test starts is the one
# that runs the program.
#
# setarch -R starts wine with the address space laid out the same every time.
# wine maps its shared user data at 0x7ffe0000, not far above its loader; the
# kernel starts the loader's heap anywhere in the gigabyte above it, and about
# once in some thousands of starts the heap is there first. wine then ends with
# status 1 ("failed to map the shared user data", which WINEDEBUG=-all hides)
# before the program runs. Unrandomised, the heap starts right after the loader.
find_program(QUILLORN_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(QUILLORN_WINESERVER NAMES wineserver PATHS /usr/lib/wine)
find_program(QUILLORN_ENV env)
find_program(QUILLORN_SETARCH setarch)
if(QUILLORN_WINE AND QUILLORN_WINESERVER AND QUILLORN_ENV AND QUILLORN_SETARCH)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLORN_ENV} WINEDEBUG=-all LC_ALL=C.UTF-8 ${QUILLORN_SETARCH} -R ${QUILLORN_WINE})
  # Starts a persistent wine server in a prefix before a test run and stops it
  # after: "start PREFIX" or "stop PREFIX" follow. The prefix goes into the
  # emulator's environment as the first NAME=VALUE after env.
  set(QUILLORN_EMULATOR_SERVER sh ${CMAKE_CURRENT_LIST_DIR}/wine-server.sh ${QUILLORN_WINESERVER}
      ${QUILLORN_SETARCH} ${QUILLORN_WINE})
else()
  message(WARNING "wine64 (or setarch) not found: quillorn.exe builds, but nothing here can run it")
endif()
