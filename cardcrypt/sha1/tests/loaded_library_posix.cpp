#include <dlfcn.h>

#include "loaded_library.h"

namespace sha1_test {

void* SymbolOfLoadedLibrary(const char* file, const char* name) {
  void* library = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return nullptr;
  void* symbol = dlsym(library, name);
  // Only the reference RTLD_NOLOAD took is dropped; the library stays.
  dlclose(library);
  return symbol;
}

}  // namespace sha1_test
