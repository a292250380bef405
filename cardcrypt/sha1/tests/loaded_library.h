// Reaching a library that the process has loaded already, by its file name,
// as a host reaches a second library's function of the same name.
#ifndef CARDCRYPT_SHA1_TESTS_LOADED_LIBRARY_H
#define CARDCRYPT_SHA1_TESTS_LOADED_LIBRARY_H

namespace sha1_test {

// The address of the export |name| of the loaded library |file| (a file name
// or path as the system's loader knows it: "libcrypto.so.3",
// "libcrypto-3-x64.dll"); nullptr when no such library is loaded or it lacks
// the name. Never loads anything.
void* SymbolOfLoadedLibrary(const char* file, const char* name);

}  // namespace sha1_test

#endif
