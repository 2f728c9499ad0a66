# Cross-compiles static Linux programs with a Debian cross compiler, runnable here under qemu-user; the processor's own toolchain file names it.

# A processor's file sets QUILLORN_CROSS_PROCESSOR (CMake's name for it),
# QUILLORN_CROSS_TRIPLE (Debian's: its compiler is TRIPLE-g++, in the package
# g++-TRIPLE) and QUILLORN_CROSS_QEMU (qemu-NAME-static runs its programs).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QUILLORN_CROSS_PROCESSOR})

include(${CMAKE_CURRENT_LIST_DIR}/need.cmake)
quillorn_need_program(CMAKE_CXX_COMPILER g++-${QUILLORN_CROSS_TRIPLE} NAMES ${QUILLORN_CROSS_TRIPLE}-g++)
quillorn_need_program(QUILLORN_QEMU qemu-user-static NAMES qemu-${QUILLORN_CROSS_QEMU}-static)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLORN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program linked statically, the tests as well as the program: qemu-user
# then needs no loader or C library of the processor's to run them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# qemu-user runs one program of the processor as a process of this machine,
# with this machine's kernel, signals and descriptors: a Linux program still.
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLORN_QEMU})
