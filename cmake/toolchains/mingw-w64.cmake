# What the two Windows toolchain files share: Debian's mingw-w64 compilers of
# the posix thread model (std::thread, std::mutex), for the triple
# SEALKIT_MINGW_TRIPLE, and the libraries scripts/windows-deps cross-builds.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${SEALKIT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SEALKIT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SEALKIT_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come from the target's folders only: the
# cross-built ones, then Debian's mingw-w64 packages (zlib, the system's).
if(DEFINED ENV{SEALKIT_CACHE})
  set(sealkit_cache $ENV{SEALKIT_CACHE})
else()
  set(sealkit_cache $ENV{HOME}/.cache/sealkit)
endif()
set(SEALKIT_WINDOWS_DEPS ${sealkit_cache}/windows/${SEALKIT_MINGW_TRIPLE} CACHE PATH
    "What scripts/windows-deps built for this target")
set(CMAKE_FIND_ROOT_PATH ${SEALKIT_WINDOWS_DEPS} /usr/${SEALKIT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR}
    ${SEALKIT_WINDOWS_DEPS}/lib/pkgconfig:/usr/${SEALKIT_MINGW_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# zlib goes into the libraries, as the other third-party code does, so that
# what we ship needs no DLL but its own.
set(ZLIB_USE_STATIC_LIBS ON)

# The DLLs and programs need nothing of the compiler's at run time: libgcc,
# libstdc++ and winpthreads are linked in (-static; system DLLs still come
# through their import libraries). A DLL never exports what the compiler's
# or a third-party static library brought into it (libgcc's _Unwind_Resume,
# say), even one that exports all its own functions for want of a .def file;
# ALL would exclude the DLL's own objects too, which CMake links as an
# archive.
set(sealkit_static_libs libgcc.a libgcc_eh.a libstdc++.a libwinpthread.a libpthread.a
    libcrypto.a libz.a libminizip.a libtinyxml.a)
list(JOIN sealkit_static_libs ":" sealkit_static_libs)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
foreach(kind SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT
      "-static-libgcc -static-libstdc++ -static -Wl,--exclude-libs,${sealkit_static_libs}")
endforeach()

# Tests run under wine; the build gives the emulator its own prefix and the
# folders of its DLLs (cmake/SealkitWindows.cmake).
find_program(SEALKIT_WINE_LOADER ${SEALKIT_WINE_LOADER_NAME} PATHS /usr/lib/wine
             NO_DEFAULT_PATH)
if(NOT SEALKIT_WINE_LOADER)
  find_program(SEALKIT_WINE_LOADER ${SEALKIT_WINE_LOADER_NAME})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${SEALKIT_WINE_LOADER})
