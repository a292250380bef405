# 64-bit Windows with Debian's mingw-w64 (posix thread model); programs run
# under wine's 64-bit loader. Needs scripts/setup windows and
# scripts/windows-deps x86_64-w64-mingw32.
set(SEALKIT_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SEALKIT_WINE_LOADER_NAME wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
