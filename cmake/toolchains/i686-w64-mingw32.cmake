# 32-bit Windows with Debian's mingw-w64 (posix thread model); programs run
# under wine's 32-bit loader (wine32:i386). Needs scripts/setup windows and
# scripts/windows-deps i686-w64-mingw32.
set(SEALKIT_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SEALKIT_WINE_LOADER_NAME wine)
# mingw's 32-bit time_t ends in 2038; with this, time_t is 64-bit as on
# x64. The third-party libraries are built the same way (OpenSSL has time_t
# in its interface).
set(CMAKE_C_FLAGS_INIT "-D__MINGW_USE_VC2005_COMPAT")
set(CMAKE_CXX_FLAGS_INIT "-D__MINGW_USE_VC2005_COMPAT")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
