# Cross-compiles the 32-bit Windows plugin with MinGW-w64 (posix threads).
set(RAZI_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
