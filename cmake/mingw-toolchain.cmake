# The MinGW-w64 cross toolchain (posix threads) for the target named by RAZI_MINGW_PROCESSOR
# (i686 or x86_64); included by the toolchain file of each Windows preset.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${RAZI_MINGW_PROCESSOR})
set(RAZI_MINGW_TRIPLET ${RAZI_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${RAZI_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RAZI_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${RAZI_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${RAZI_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Header-only libraries installed for the build machine are usable as they are.
set(nlohmann_json_DIR /usr/share/cmake/nlohmann_json CACHE PATH "")
