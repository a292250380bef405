// The PKCS#11 module: loaded once, started while anything uses it.
#ifndef QENHTUKEY_PKCS11_MODULE_H
#define QENHTUKEY_PKCS11_MODULE_H

#include <p11-kit/pkcs11.h>

#include <string>

namespace qenhtukey {

// Not thread-safe: the caller serialises every use.
class Pkcs11Module {
 public:
  // Takes one use of the module, starting it (C_Initialize) when it had
  // none; the module is found anew then, from SEALKIT_PKCS11_MODULE or the
  // default. Returns CKR_OK, CKR_LIBRARY_LOAD_FAILED or C_Initialize's error.
  CK_RV Acquire();
  // Gives a use back; the last one shuts the module down (C_Finalize).
  void Release();

  CK_FUNCTION_LIST_PTR functions() const { return functions_; }

 private:
  CK_RV Load(const std::string& path);

  std::string path_;
  CK_FUNCTION_LIST_PTR functions_ = nullptr;
  int uses_ = 0;
  bool started_by_us_ = false;
};

// Holds one use of a module for a scope.
class ModuleUse {
 public:
  explicit ModuleUse(Pkcs11Module* module) : module_(module), rv_(module->Acquire()) {}
  ~ModuleUse() {
    if (rv_ == CKR_OK) module_->Release();
  }
  ModuleUse(const ModuleUse&) = delete;
  ModuleUse& operator=(const ModuleUse&) = delete;
  CK_RV rv() const { return rv_; }

 private:
  Pkcs11Module* module_;
  CK_RV rv_;
};

}  // namespace qenhtukey

#endif
