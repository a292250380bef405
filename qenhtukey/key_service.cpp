/*
 * Runs every library operation under one mutex, over a map from handles to connections. Each
 * Connection records its family, slot, session, whether its own PIN check passed, and the order of
 * that login. module_ is used in pairs: Connect acquires it and keeps that use until Disconnect
 * releases it, and CheckExist takes a use for one call only. The PKCS#11 lookups (token,
 * certificate, sign-info objects, signing) are done by the helpers in token_objects.h; this file
 * checks arguments, handles and login before calling them.
 */
#include "key_service.h"

#include <cstring>
#include <string>
#include <vector>

#include "environment.h"
#include "qenhtukey.h"
#include "token_objects.h"

namespace qenhtukey {
namespace {

// Handles carry their family in the lowest bit, so that one family's handle
// can never name a connection of the other.
constexpr int kHandleNumbers = 1 << 30;

// Read afresh on every CheckExist and Connect, so a changed label is used from the next of those
// calls.
std::string TokenLabel() { return EnvironmentSetting("SEALKIT_PKCS11_TOKEN"); }

// A null pointer is accepted only with length 0, as for a PIN-pad login (null PIN, 0) or an empty
// sign-info object.
bool BadInput(const void* data, int length) {
  return length < 0 || (length > 0 && data == nullptr);
}

// A null |out| is allowed; it asks for the needed size. A negative buffer size is refused here, so
// later casts of *out_length to size_t keep its value.
bool BadOutput(const int* length) { return length == nullptr || *length < 0; }

// Copies |value| out as the in/out length convention of the header says.
CK_RV CopyOut(const unsigned char* value, size_t size, unsigned char* out, int* out_length) {
  // Example: a 1200-byte certificate and a 100-byte buffer store 1200 and return
  // CKR_BUFFER_TOO_SMALL, leaving the buffer untouched.
  if (out == nullptr || static_cast<size_t>(*out_length) < size) {
    *out_length = static_cast<int>(size);
    return CKR_BUFFER_TOO_SMALL;
  }
  // An empty value may have a null data(), so memcpy is skipped for size 0.
  if (size > 0) std::memcpy(out, value, size);
  *out_length = static_cast<int>(size);
  return CKR_OK;
}

}  // namespace

KeyService& KeyService::Instance() {
  // Built once, on first use, and never deleted, so no destructor runs at process exit.
  static KeyService* service = new KeyService;
  return *service;
}

KeyService::Connection* KeyService::Find(Family family, int handle) {
  auto it = connections_.find(handle);
  // Null for an unknown handle and for a handle of the other family.
  if (it == connections_.end() || it->second.family != family) return nullptr;
  return &it->second;
}

// The handle is the number shifted left with the family in bit 0: number 5 in family 1 gives 11.
// Numbers run up to 2^30 - 1 and then wrap to 1. The largest handle, (2^30 - 1) * 2 + 1 = 2^31 -
// 1, still fits an int. Numbers whose handle is still open are skipped.
int KeyService::NewHandle(Family family) {
  const int f = static_cast<int>(family);
  int handle;
  do {
    handle = (next_number_[f] << 1) | f;
    next_number_[f] = next_number_[f] + 1 < kHandleNumbers ? next_number_[f] + 1 : 1;
  } while (connections_.count(handle) != 0);
  return handle;
}

CK_RV KeyService::CheckExist() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Holds the module only for this call.
  ModuleUse use(&module_);
  if (use.rv() != CKR_OK) return use.rv();
  CK_SLOT_ID slot = 0;
  return FindToken(p11(), TokenLabel(), &slot);
}

CK_RV KeyService::Connect(Family family, int* handle) {
  // Checked before the lock, so a null pointer needs neither the module nor the mutex.
  if (handle == nullptr) return CKR_ARGUMENTS_BAD;
  std::lock_guard<std::mutex> lock(mutex_);
  CK_RV rv = module_.Acquire();
  if (rv != CKR_OK) return rv;
  CK_SLOT_ID slot = 0;
  CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
  rv = FindToken(p11(), TokenLabel(), &slot);
  if (rv == CKR_OK) {
    rv =
        p11()->C_OpenSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &session);
    // A write-protected token still signs and gives its certificate.
    if (rv == CKR_TOKEN_WRITE_PROTECTED) {
      rv = p11()->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session);
    }
  }
  // The use taken by Acquire is given back on every failure, so only open connections keep the
  // module in use.
  if (rv != CKR_OK) {
    module_.Release();
    return rv;
  }
  const int h = NewHandle(family);
  Connection c;
  c.family = family;
  c.slot = slot;
  c.session = session;
  // Emplaced only after the session opened, so a failed Connect leaves no entry behind.
  connections_.emplace(h, c);  // the connection keeps its use of the module
  *handle = h;
  return CKR_OK;
}

CK_RV KeyService::VerifyPin(Family family, int handle, const char* pin, int pin_length) {
  std::lock_guard<std::mutex> lock(mutex_);
  Connection* c = Find(family, handle);
  // The handle is checked before the arguments, so an unknown handle gives
  // CKR_SESSION_HANDLE_INVALID even with bad arguments.
  if (c == nullptr) return CKR_SESSION_HANDLE_INVALID;
  if (BadInput(pin, pin_length)) return CKR_ARGUMENTS_BAD;
  // C_Login takes a non-const pointer. BadInput has made pin_length non-negative, so the CK_ULONG
  // cast keeps its value.
  CK_UTF8CHAR_PTR pin_bytes = reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin));
  CK_RV rv = p11()->C_Login(c->session, CKU_USER, pin_bytes, static_cast<CK_ULONG>(pin_length));
  if (rv == CKR_USER_ALREADY_LOGGED_IN) {
    // The token is logged in for the whole process; only a fresh login
    // checks this PIN. A wrong one leaves the token logged out for all.
    p11()->C_Logout(c->session);
    rv = p11()->C_Login(c->session, CKU_USER, pin_bytes, static_cast<CK_ULONG>(pin_length));
    if (rv != CKR_OK) {
      // Every connection on the slot is marked logged out, since the token's single login state is
      // now logged out; the current one is set again below.
      for (auto& entry : connections_) {
        if (entry.second.slot == c->slot) entry.second.logged_in = false;
      }
    }
  }
  c->logged_in = rv == CKR_OK;
  // logins_ only grows, so Sign can pick the latest login. If A logs in (1) and then B (2), B
  // signs; after B disconnects, A signs.
  if (c->logged_in) c->login_order = ++logins_;
  return rv;
}

CK_RV KeyService::Disconnect(Family family, int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  Connection* c = Find(family, handle);
  if (c == nullptr) return CKR_SESSION_HANDLE_INVALID;
  const CK_RV rv = p11()->C_CloseSession(c->session);
  // The handle goes whatever the module says: a session it no longer knows
  // (token pulled out) cannot be closed any more either.
  connections_.erase(handle);
  module_.Release();
  // These codes mean the session or the token is already gone, which counts as a successful
  // disconnect.
  const bool gone = rv == CKR_SESSION_HANDLE_INVALID || rv == CKR_SESSION_CLOSED ||
                    rv == CKR_DEVICE_REMOVED || rv == CKR_TOKEN_NOT_PRESENT;
  return gone ? CKR_OK : rv;
}

CK_RV KeyService::GetCertificate(Family family, int handle, unsigned char* out, int* out_length) {
  std::lock_guard<std::mutex> lock(mutex_);
  Connection* c = Find(family, handle);
  // No login check: the certificate is readable without the PIN.
  if (c == nullptr) return CKR_SESSION_HANDLE_INVALID;
  if (BadOutput(out_length)) return CKR_ARGUMENTS_BAD;
  CK_OBJECT_HANDLE certificate = CK_INVALID_HANDLE;
  CK_RV rv = FindCertificate(p11(), c->session, &certificate);
  if (rv != CKR_OK) return rv;
  Bytes value;
  bool exists = false;
  rv = ReadAttribute(p11(), c->session, certificate, CKA_VALUE, &value, &exists);
  if (rv != CKR_OK) return rv;
  // A certificate object without CKA_VALUE is treated as absent.
  if (!exists) return CKR_OBJECT_HANDLE_INVALID;
  return CopyOut(value.data(), value.size(), out, out_length);
}

CK_RV KeyService::ReadObject(Family family, int handle, unsigned char* out, int* out_length,
                             int selector) {
  std::lock_guard<std::mutex> lock(mutex_);
  Connection* c = Find(family, handle);
  if (c == nullptr) return CKR_SESSION_HANDLE_INVALID;
  if (BadOutput(out_length) || selector < 1) return CKR_ARGUMENTS_BAD;
  if (!c->logged_in) return CKR_USER_NOT_LOGGED_IN;
  std::vector<CK_OBJECT_HANDLE> objects;
  CK_RV rv = FindSignInfo(p11(), c->session, selector, &objects);
  if (rv != CKR_OK) return rv;
  if (objects.empty()) return CKR_OBJECT_HANDLE_INVALID;
  Bytes value;
  bool exists = false;
  // After a write that was cut short, two objects may match; the first found is read, and each of
  // them is whole.
  rv = ReadAttribute(p11(), c->session, objects.front(), CKA_VALUE, &value, &exists);
  if (rv != CKR_OK) return rv;
  return CopyOut(value.data(), value.size(), out, out_length);
}

CK_RV KeyService::WriteObject(Family family, int handle, const unsigned char* data, int length,
                              int selector) {
  std::lock_guard<std::mutex> lock(mutex_);
  Connection* c = Find(family, handle);
  if (c == nullptr) return CKR_SESSION_HANDLE_INVALID;
  if (BadInput(data, length) || selector < 1) return CKR_ARGUMENTS_BAD;
  // Checked before login, so an oversized write fails with CKR_DATA_LEN_RANGE even on a connection
  // without a PIN.
  if (length > QENHTUKEY_MAX_OBJECT_SIZE) return CKR_DATA_LEN_RANGE;
  if (!c->logged_in) return CKR_USER_NOT_LOGGED_IN;
  std::vector<CK_OBJECT_HANDLE> old_objects;
  // The old objects are listed before the new one is made, so the loop below never destroys the
  // new object.
  CK_RV rv = FindSignInfo(p11(), c->session, selector, &old_objects);
  if (rv != CKR_OK) return rv;
  CK_OBJECT_HANDLE created = CK_INVALID_HANDLE;
  rv = CreateSignInfo(p11(), c->session, selector, data, static_cast<size_t>(length), &created);
  if (rv != CKR_OK) return rv;
  for (CK_OBJECT_HANDLE old : old_objects) {
    rv = p11()->C_DestroyObject(c->session, old);
    if (rv != CKR_OK) {
      // On failure the new object is removed and the module's error returned.
      p11()->C_DestroyObject(c->session, created);
      return rv;
    }
  }
  return CKR_OK;
}

CK_RV KeyService::DeleteObject(Family family, int handle, int selector) {
  std::lock_guard<std::mutex> lock(mutex_);
  Connection* c = Find(family, handle);
  if (c == nullptr) return CKR_SESSION_HANDLE_INVALID;
  if (selector < 1) return CKR_ARGUMENTS_BAD;
  if (!c->logged_in) return CKR_USER_NOT_LOGGED_IN;
  std::vector<CK_OBJECT_HANDLE> objects;
  CK_RV rv = FindSignInfo(p11(), c->session, selector, &objects);
  if (rv != CKR_OK) return rv;
  if (objects.empty()) return CKR_OBJECT_HANDLE_INVALID;
  for (CK_OBJECT_HANDLE object : objects) {
    // Stops at the first failure; objects destroyed before it stay destroyed.
    if ((rv = p11()->C_DestroyObject(c->session, object)) != CKR_OK) return rv;
  }
  return CKR_OK;
}

CK_RV KeyService::GetSerialNumber(Family family, int handle, char* out, int* out_length) {
  std::lock_guard<std::mutex> lock(mutex_);
  Connection* c = Find(family, handle);
  if (c == nullptr) return CKR_SESSION_HANDLE_INVALID;
  if (BadOutput(out_length)) return CKR_ARGUMENTS_BAD;
  CK_TOKEN_INFO info = {};
  const CK_RV rv = p11()->C_GetTokenInfo(c->slot, &info);
  if (rv != CKR_OK) return rv;
  size_t size = sizeof info.serialNumber;
  // Trailing blanks and zero bytes of the fixed 16-byte field are dropped. For "1234ABCD" followed
  // by eight blanks, size becomes 8.
  while (size > 0 && (info.serialNumber[size - 1] == ' ' || info.serialNumber[size - 1] == 0)) {
    --size;
  }
  // One more byte is needed for the terminator. With an 8-character serial, a buffer under 9 gets
  // 9 back; success stores 8.
  if (out == nullptr || static_cast<size_t>(*out_length) < size + 1) {
    *out_length = static_cast<int>(size + 1);
    return CKR_BUFFER_TOO_SMALL;
  }
  std::memcpy(out, info.serialNumber, size);
  out[size] = '\0';
  *out_length = static_cast<int>(size);
  return CKR_OK;
}

CK_RV KeyService::Sign(const unsigned char* data, int length, unsigned char* out, int* out_length) {
  // Arguments are checked before the lock; there is no handle to check first.
  if (BadInput(data, length) || BadOutput(out_length)) return CKR_ARGUMENTS_BAD;
  std::lock_guard<std::mutex> lock(mutex_);
  const Connection* signer = nullptr;
  for (const auto& entry : connections_) {
    const Connection& c = entry.second;
    // Both families are considered, and connections whose PIN check did not pass or was undone are
    // skipped.
    if (c.logged_in && (signer == nullptr || c.login_order > signer->login_order)) signer = &c;
  }
  if (signer == nullptr) return CKR_USER_NOT_LOGGED_IN;
  Bytes signature;
  const CK_RV rv = SignWithTokenKey(p11(), signer->slot, signer->session, data,
                                    static_cast<size_t>(length), &signature);
  if (rv != CKR_OK) return rv;
  return CopyOut(signature.data(), signature.size(), out, out_length);
}

}  // namespace qenhtukey
