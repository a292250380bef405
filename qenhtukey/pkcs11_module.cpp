#include "pkcs11_module.h"

#include "environment.h"
#include "module_loader.h"

namespace qenhtukey {
namespace {

// The module SEALKIT_PKCS11_MODULE names, else the default; empty where
// there is no default (Windows) and none is named.
std::string ModulePath() {
  const std::string named = EnvironmentSetting("SEALKIT_PKCS11_MODULE");
  return named.empty() ? DefaultModule() : named;
}

}  // namespace

CK_RV Pkcs11Module::Load(const std::string& path) {
  if (functions_ != nullptr && path == path_) return CKR_OK;
  if (path.empty()) return CKR_LIBRARY_LOAD_FAILED;
  const CK_C_GetFunctionList get_list = LoadModule(path);
  CK_FUNCTION_LIST_PTR list = nullptr;
  if (get_list == nullptr || get_list(&list) != CKR_OK || list == nullptr) {
    return CKR_LIBRARY_LOAD_FAILED;
  }
  functions_ = list;
  path_ = path;
  return CKR_OK;
}

CK_RV Pkcs11Module::Acquire() {
  if (uses_ > 0) {
    ++uses_;
    return CKR_OK;
  }
  CK_RV rv = Load(ModulePath());
  if (rv != CKR_OK) return rv;
  CK_C_INITIALIZE_ARGS args = {};
  args.flags = CKF_OS_LOCKING_OK;
  rv = functions_->C_Initialize(&args);
  // Someone else in the process started the module: use it, leave it running.
  if (rv == CKR_CRYPTOKI_ALREADY_INITIALIZED) {
    started_by_us_ = false;
  } else if (rv == CKR_OK) {
    started_by_us_ = true;
  } else {
    return rv;
  }
  uses_ = 1;
  return CKR_OK;
}

void Pkcs11Module::Release() {
  if (uses_ == 0 || --uses_ > 0) return;
  if (started_by_us_) functions_->C_Finalize(nullptr);
  started_by_us_ = false;
}

}  // namespace qenhtukey
