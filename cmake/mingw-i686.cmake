# Cross-compiling for 32-bit Windows (the NT-era target) with Debian's MinGW-w64:
#   cmake -G Ninja -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
# scripts/windows runs exactly that and builds.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(WNSETUP_MINGW_TRIPLET i686-w64-mingw32)
# The posix thread model: GoogleTest needs std::mutex, which GCC 12's win32 model lacks.
# Images link statically (-static), so no winpthread DLL goes with them.
set(CMAKE_C_COMPILER ${WNSETUP_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WNSETUP_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${WNSETUP_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${WNSETUP_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs run under Wine when a build step or a test needs to run one.
find_program(WNSETUP_WINE wine)
if(WNSETUP_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${WNSETUP_WINE})
endif()
# Static zlib: wnsetup.exe runs from a diskette with no DLLs of ours beside it.
set(ZLIB_USE_STATIC_LIBS ON)
