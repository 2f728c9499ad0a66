# Cross-compiles static Linux programs for s390x (64-bit, big-endian) with Debian's cross compiler, runnable here under qemu-user.
set(QUILLORN_CROSS_PROCESSOR s390x)
set(QUILLORN_CROSS_TRIPLE s390x-linux-gnu)
set(QUILLORN_CROSS_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
