# Cross build of kopa.exe for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
# Use: cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KOPA_MINGW_PREFIX x86_64-w64-mingw32)
# Debian installs the compiler under a thread-model suffix as well; the plain name is an
# alternative that may point at either. The win32 model needs no pthread library.
find_program(CMAKE_CXX_COMPILER NAMES ${KOPA_MINGW_PREFIX}-g++-win32 ${KOPA_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${KOPA_MINGW_PREFIX}-gcc-win32 ${KOPA_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${KOPA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KOPA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The printf family of MinGW's own C library, not msvcrt's: msvcrt writes three exponent
# digits for %e and rounds %.0f ties away from zero, so the NC words and the notes would
# differ from the Linux build.
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
# One file that runs on a plain Windows: no libgcc, libstdc++ or winpthread DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
