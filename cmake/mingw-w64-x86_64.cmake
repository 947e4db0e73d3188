# Cross-builds for 64-bit Windows with Debian's mingw-w64 (its posix-threads compilers,
# whose C++ library has std::thread), against the libraries scripts/windows-toolchain
# builds; the windows preset uses it:
#   cmake --preset windows -DVANTRELL_WINDOWS_PREFIX="$(scripts/windows-toolchain)"
# (or VANTRELL_WINDOWS_PREFIX in the environment). Header-only libraries are found in
# <build folder>/host-headers, where scripts/windows copies Debian's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VANTRELL_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTRELL_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTRELL_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTRELL_MINGW}-windres)

if(NOT VANTRELL_WINDOWS_PREFIX AND DEFINED ENV{VANTRELL_WINDOWS_PREFIX})
  set(VANTRELL_WINDOWS_PREFIX "$ENV{VANTRELL_WINDOWS_PREFIX}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTRELL_WINDOWS_PREFIX)

# Libraries and headers come from the mingw-w64 sysroot and the prefixes above only,
# never from the build machine's /usr; programs (windres, the host's tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VANTRELL_MINGW} ${VANTRELL_WINDOWS_PREFIX} ${CMAKE_BINARY_DIR}/host-headers)
set(CMAKE_PREFIX_PATH ${VANTRELL_WINDOWS_PREFIX} ${CMAKE_BINARY_DIR}/host-headers)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# printf and its kin from mingw-w64's own C99 library, not the system's msvcrt, which
# knows no %zu or %lld.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")

# Statically linked (the C and C++ runtimes and winpthreads too): the exe needs only the
# DLLs that come with Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The tests run under wine, in a wine prefix of the build folder's own (tests/helpers/wine_run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tests/helpers/wine_run.sh;${CMAKE_BINARY_DIR}/wine")
