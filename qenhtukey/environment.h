// The library's settings from the environment, read in the form each system
// keeps them: the bytes as set on POSIX systems (environment_posix.cpp); on
// Windows from the wide environment, as UTF-8 (environment_windows.cpp), so
// that a module path in any script survives and a token label compares with
// the UTF-8 label of PKCS#11. CMake picks the file.
#ifndef QENHTUKEY_ENVIRONMENT_H
#define QENHTUKEY_ENVIRONMENT_H

#include <string>

namespace qenhtukey {

// The value of the environment variable |name|; empty when it is not set.
std::string EnvironmentSetting(const char* name);

}  // namespace qenhtukey

#endif
