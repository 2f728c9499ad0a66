# Builds static aarch64 Linux programs against musl with Debian's cross compiler and musl-dev:arm64, runnable here under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

# As cmake/musl.cmake does for this machine: Debian's wrapper runs the cross
# gcc with musl's headers and start files, and no C++ library. It comes with
# the arm64 musl-dev (through multiarch); the gcc it runs compiles C++ only
# with the C++ compiler of g++-aarch64-linux-gnu installed beside it.
include(${CMAKE_CURRENT_LIST_DIR}/need.cmake)
find_program(QUILLORN_MUSL_GCC aarch64-linux-musl-gcc)
if(NOT QUILLORN_MUSL_GCC)
  quillorn_missing(aarch64-linux-musl-gcc musl-dev:arm64
                   ", once arm64 is an architecture of this system: sudo dpkg --add-architecture arm64 && sudo apt-get update")
endif()
quillorn_need_program(QUILLORN_CROSS_GXX g++-aarch64-linux-gnu NAMES aarch64-linux-gnu-g++)
set(CMAKE_CXX_COMPILER ${QUILLORN_MUSL_GCC})

# Linked statically, and with no read-only-after-relocation segment: musl's
# static start-up never makes one read-only, and on aarch64, whose segments
# are aligned for pages of 64 KiB, the linker pads the file to put its end on
# a page, a program of some 20 KiB growing to 80.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,-z,norelro")

# qemu-user runs the program here, for the tests (test-release-aarch64);
# building it needs none.
find_program(QUILLORN_QEMU qemu-aarch64-static)
if(QUILLORN_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLORN_QEMU})
endif()
