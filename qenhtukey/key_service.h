// The connections of both operation families and the work behind every
// exported operation. One lock serialises all of it: PKCS#11 keeps one login
// state per token, and a PIN check may have to log a token out and in again.
#ifndef QENHTUKEY_KEY_SERVICE_H
#define QENHTUKEY_KEY_SERVICE_H

#include <p11-kit/pkcs11.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "pkcs11_module.h"

namespace qenhtukey {

enum class Family : int { kKey = 0, kKeyT = 1 };

class KeyService {
 public:
  // The process-wide service. It is never destroyed, so that a host thread
  // still calling during exit finds it intact.
  static KeyService& Instance();

  CK_RV CheckExist();
  CK_RV Connect(Family family, int* handle);
  CK_RV VerifyPin(Family family, int handle, const char* pin, int pin_length);
  CK_RV Disconnect(Family family, int handle);
  CK_RV GetCertificate(Family family, int handle, unsigned char* out, int* out_length);
  CK_RV ReadObject(Family family, int handle, unsigned char* out, int* out_length, int selector);
  CK_RV WriteObject(Family family, int handle, const unsigned char* data, int length, int selector);
  CK_RV DeleteObject(Family family, int handle, int selector);
  CK_RV GetSerialNumber(Family family, int handle, char* out, int* out_length);
  CK_RV Sign(const unsigned char* data, int length, unsigned char* out, int* out_length);

 private:
  struct Connection {
    Family family;
    CK_SLOT_ID slot;
    CK_SESSION_HANDLE session;
    bool logged_in = false;
    std::uint64_t login_order = 0;
  };

  // The open connection |handle| of |family|, or null.
  Connection* Find(Family family, int handle);
  int NewHandle(Family family);
  CK_FUNCTION_LIST_PTR p11() const { return module_.functions(); }

  std::mutex mutex_;
  Pkcs11Module module_;
  std::map<int, Connection> connections_;
  int next_number_[2] = {1, 1};
  std::uint64_t logins_ = 0;
};

}  // namespace qenhtukey

#endif
