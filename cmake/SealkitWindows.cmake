# What a Windows build (the windows-x64 and windows-x86 presets, cross-built
# with mingw-w64) does differently from a Linux one, in one place.

# DLLs under the names the design gives them (sealcore.dll, not
# libsealcore.dll), and their import libraries under the same name
# (sealcore.dll.a, which mingw's -lsealcore finds too).
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")
set(CMAKE_IMPORT_LIBRARY_PREFIX "")

# Tests run under wine (the loader the toolchain file found), in a wine
# prefix of this build's own, and find the DLLs of the build and OpenSSL's
# through WINEPATH, as a host finds them on its PATH. The first test program
# to run makes the prefix, which takes a while.
if(NOT SEALKIT_WINE_LOADER)
  message(FATAL_ERROR "wine's loader was not found; run scripts/setup windows")
endif()
set(sealkit_dll_dirs sealcore cardcrypt qenhtukey qenpki)
list(TRANSFORM sealkit_dll_dirs PREPEND ${PROJECT_BINARY_DIR}/)
list(APPEND sealkit_dll_dirs ${SEALKIT_WINDOWS_DEPS}/bin)
list(JOIN sealkit_dll_dirs ":" sealkit_dll_path)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh ${SEALKIT_WINE_LOADER}
    ${PROJECT_BINARY_DIR}/wineprefix ${sealkit_dll_path})

# OpenSSL::Crypto is the DLL (libcrypto-3*.dll), for tests and tools. The
# libraries we ship link libcrypto statically instead, so that they need no
# DLL besides their own; a test program that links cardcrypt must not (its
# export SHA1 and static libcrypto's SHA1 would be one name twice).
find_library(SEALKIT_CRYPTO_STATIC NAMES libcrypto.a REQUIRED)
add_library(sealkit_bundled_crypto STATIC IMPORTED)
set_target_properties(sealkit_bundled_crypto PROPERTIES
  IMPORTED_LOCATION ${SEALKIT_CRYPTO_STATIC}
  INTERFACE_INCLUDE_DIRECTORIES ${OPENSSL_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES "ws2_32;gdi32;crypt32;user32;advapi32")

# Tests that need a POSIX system (fork, popen, Info-ZIP, setrlimit, mkfifo,
# ELF) or drive a program from Python are not built here yet.
set(SEALKIT_POSIX_TESTS OFF)
# The first test program started makes the wine prefix, in its discovery.
set(SEALKIT_DISCOVERY_TIMEOUT 300)
