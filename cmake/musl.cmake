# Builds static Linux programs against musl with the host's gcc (Debian's musl-tools), runnable here as they are.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_HOST_SYSTEM_PROCESSOR})

# musl-gcc runs gcc with musl's headers and start files in place of glibc's,
# and with no other headers: a C++ library header is not found, so a source
# that includes one fails here rather than bring in the configuration of a C++
# library built for glibc. The C driver links no C++ runtime, so a call into
# one fails to link rather than pull in glibc's.
include(${CMAKE_CURRENT_LIST_DIR}/need.cmake)
quillorn_need_program(QUILLORN_MUSL_GCC musl-tools NAMES musl-gcc)
set(CMAKE_CXX_COMPILER ${QUILLORN_MUSL_GCC})

# Every program linked statically, the fault harness as well as the program:
# the loader of a dynamic one is only where musl is installed.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
