# Cross-compiles 64-bit Windows programs with MinGW-w64, linked statically, runnable here under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The win32 thread model needs no winpthreads; nothing here starts a thread.
find_program(CMAKE_CXX_COMPILER NAMES x86_64-w64-mingw32-g++-win32 x86_64-w64-mingw32-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One .exe with the C and C++ runtimes inside: nothing to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# How the build starts its programs: through wine, which Debian keeps out of
# PATH. wine's own notes stay off standard error; arguments reach it as UTF-8,
# which it hands to the program in the Windows code page. env execs wine in its
# own place, so the process a test starts is the one that runs the program.
find_program(QUILLORN_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(QUILLORN_WINESERVER NAMES wineserver PATHS /usr/lib/wine)
find_program(QUILLORN_ENV env)
if(QUILLORN_WINE AND QUILLORN_WINESERVER AND QUILLORN_ENV)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLORN_ENV} WINEDEBUG=-all LC_ALL=C.UTF-8 ${QUILLORN_WINE})
  # Starts a persistent wine server in a prefix before a test run and stops it
  # after: "start PREFIX" or "stop PREFIX" follow. The prefix goes into the
  # emulator's environment as the first NAME=VALUE after env.
  set(QUILLORN_EMULATOR_SERVER sh ${CMAKE_CURRENT_LIST_DIR}/wine-server.sh ${QUILLORN_WINESERVER} ${QUILLORN_WINE})
else()
  message(WARNING "wine64 not found: quillorn.exe builds, but nothing here can run it")
endif()
