/*
 * Loads a PKCS#11 module with dlopen, binding its symbols at once and keeping them local, then
 * looks up C_GetFunctionList.
 */
#include <dlfcn.h>

#include "module_loader.h"

namespace qenhtukey {

const char* DefaultModule() { return "p11-kit-proxy.so"; }

CK_C_GetFunctionList LoadModule(const std::string& path) {
  if (path.empty()) return nullptr;
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  return reinterpret_cast<CK_C_GetFunctionList>(dlsym(library, "C_GetFunctionList"));
}

}  // namespace qenhtukey
