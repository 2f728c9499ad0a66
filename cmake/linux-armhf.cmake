# Cross-compiles static Linux programs for armhf (32-bit ARM, hard float) with Debian's cross compiler, runnable here under qemu-user.
set(QUILLORN_CROSS_PROCESSOR armv7l)
set(QUILLORN_CROSS_TRIPLE arm-linux-gnueabihf)
set(QUILLORN_CROSS_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
