# Cross-compiles static Linux programs for aarch64 (64-bit ARM) with Debian's cross compiler, runnable here under qemu-user.
set(QUILLORN_CROSS_PROCESSOR aarch64)
set(QUILLORN_CROSS_TRIPLE aarch64-linux-gnu)
set(QUILLORN_CROSS_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
