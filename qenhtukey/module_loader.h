// Loading a PKCS#11 module and finding its C_GetFunctionList: dlopen on
// POSIX systems (module_loader_posix.cpp), LoadLibraryExW and GetProcAddress
// on Windows (module_loader_windows.cpp). CMake picks the file.
#ifndef QENHTUKEY_MODULE_LOADER_H
#define QENHTUKEY_MODULE_LOADER_H

#include <p11-kit/pkcs11.h>

#include <string>

namespace qenhtukey {

// The module used when SEALKIT_PKCS11_MODULE names none: p11-kit's proxy,
// through which every module registered with p11-kit is reached. Empty on
// Windows, which has no such proxy: there the module must be named.
const char* DefaultModule();

// Loads the module |path| (a file name, searched as the system searches
// for libraries, or a path; UTF-8 on Windows) and returns its
// C_GetFunctionList; null when it cannot be loaded or has none. A module
// is never unloaded: several start threads or register exit handlers that
// would be left pointing into unmapped code.
CK_C_GetFunctionList LoadModule(const std::string& path);

}  // namespace qenhtukey

#endif
