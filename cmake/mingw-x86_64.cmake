# Cross-compiles the 64-bit Windows build (the test program under wine64) with MinGW-w64 (posix
# threads).
set(RAZI_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
