// A PKCS#11 module for tests: SoftHSM2's, with faults switched on through the
// environment variable SEALKIT_TEST_FAULTS (read on every call, so a test can
// change it between calls), comma-separated:
//   no-combined   the token offers no CKM_SHA256_RSA_PKCS or CKM_ECDSA_SHA256;
//   lock-after-N  after N wrong PINs every login gives CKR_PIN_LOCKED, as a
//                 USB key that counts tries does (SoftHSM2 never locks);
//   fail-create   creating an object fails with CKR_DEVICE_MEMORY;
//   fail-destroy  the next object destruction fails with CKR_DEVICE_ERROR.
#include <dlfcn.h>
#include <p11-kit/pkcs11.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kInnerModule[] = SEALKIT_PKCS11_TEST_MODULE;

CK_FUNCTION_LIST g_list;
CK_FUNCTION_LIST_PTR g_inner = nullptr;
int g_wrong_pins = 0;
bool g_destroy_failed = false;

bool Fault(const char* name) {
  const char* faults = std::getenv("SEALKIT_TEST_FAULTS");
  return faults != nullptr && std::strstr(faults, name) != nullptr;
}

int LockAfter() {
  const char* faults = std::getenv("SEALKIT_TEST_FAULTS");
  const char* at = faults != nullptr ? std::strstr(faults, "lock-after-") : nullptr;
  return at != nullptr ? std::atoi(at + std::strlen("lock-after-")) : -1;
}

bool Combined(CK_MECHANISM_TYPE type) {
  return type == CKM_SHA256_RSA_PKCS || type == CKM_ECDSA_SHA256;
}

CK_RV GetMechanismInfo(CK_SLOT_ID slot, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO_PTR info) {
  if (Fault("no-combined") && Combined(type)) return CKR_MECHANISM_INVALID;
  return g_inner->C_GetMechanismInfo(slot, type, info);
}

CK_RV SignInit(CK_SESSION_HANDLE session, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE key) {
  if (Fault("no-combined") && mechanism != nullptr && Combined(mechanism->mechanism)) {
    return CKR_MECHANISM_INVALID;
  }
  return g_inner->C_SignInit(session, mechanism, key);
}

CK_RV Login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR_PTR pin, CK_ULONG length) {
  const int limit = LockAfter();
  if (limit >= 0 && g_wrong_pins >= limit) return CKR_PIN_LOCKED;
  const CK_RV rv = g_inner->C_Login(session, user, pin, length);
  if (rv == CKR_PIN_INCORRECT) ++g_wrong_pins;
  return rv;
}

CK_RV CreateObject(CK_SESSION_HANDLE session, CK_ATTRIBUTE_PTR templ, CK_ULONG count,
                   CK_OBJECT_HANDLE_PTR object) {
  if (Fault("fail-create")) return CKR_DEVICE_MEMORY;
  return g_inner->C_CreateObject(session, templ, count, object);
}

CK_RV DestroyObject(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object) {
  if (Fault("fail-destroy") && !g_destroy_failed) {
    g_destroy_failed = true;
    return CKR_DEVICE_ERROR;
  }
  return g_inner->C_DestroyObject(session, object);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(
    CK_FUNCTION_LIST_PTR_PTR list) {
  if (g_inner == nullptr) {
    void* inner = dlopen(kInnerModule, RTLD_NOW | RTLD_LOCAL);
    auto get = inner != nullptr
                   ? reinterpret_cast<CK_C_GetFunctionList>(dlsym(inner, "C_GetFunctionList"))
                   : nullptr;
    if (get == nullptr || get(&g_inner) != CKR_OK) return CKR_GENERAL_ERROR;
    g_list = *g_inner;
    g_list.C_GetMechanismInfo = GetMechanismInfo;
    g_list.C_SignInit = SignInit;
    g_list.C_Login = Login;
    g_list.C_CreateObject = CreateObject;
    g_list.C_DestroyObject = DestroyObject;
  }
  *list = &g_list;
  return CKR_OK;
}
