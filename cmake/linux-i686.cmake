# Cross-compiles static Linux programs for i686 (32-bit x86, without SSE2) with Debian's cross compiler, runnable here under qemu-user.
set(QUILLORN_CROSS_PROCESSOR i686)
set(QUILLORN_CROSS_TRIPLE i686-linux-gnu)
set(QUILLORN_CROSS_QEMU i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
