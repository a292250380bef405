// The exported operations of QenHtUKey_x64: both families over one service.
#include "platform/export.h"
#include "qenhtukey.h"
#include "key_service.h"

namespace {

using qenhtukey::Family;
using qenhtukey::KeyService;

// Runs |body| on the one service, inside the export guard; an exception
// becomes a PKCS#11 result (in practice only bad_alloc comes).
template <typename Body>
int KeyCall(Body&& body) noexcept {
  // KeyService::Instance() is called inside the guarded lambda, so a failure while the service is
  // first built is turned into a result too. The CK_RV is cast to int because, as the header says,
  // every result fits an int.
  return platform::Guarded(static_cast<int>(CKR_HOST_MEMORY), static_cast<int>(CKR_GENERAL_ERROR),
                           [&] { return static_cast<int>(body(KeyService::Instance())); });
}

}  // namespace

// No handle and no family: the service checks for the token on its own, whether or not any
// connection is open.
QENHTUKEY_API int QENHTUKEY_CALL KeyCheckExist(void) {
  return KeyCall([&](KeyService& s) { return s.CheckExist(); });
}

QENHTUKEY_API int QENHTUKEY_CALL KeySignData(const unsigned char* data, int dataLength,
                                             unsigned char* signature, int* signatureLength) {
  // Signing takes no handle, so both families share this one export; the service picks the
  // connection that signs.
  return KeyCall(
      [&](KeyService& s) { return s.Sign(data, dataLength, signature, signatureLength); });
}

// The eight per-connection operations, once per family.
#define QENHTUKEY_FAMILY(PREFIX, FAMILY)                                                           \
  QENHTUKEY_API int QENHTUKEY_CALL PREFIX##Connect(int* handle) {                                  \
    return KeyCall([&](KeyService& s) { return s.Connect(FAMILY, handle); });                      \
  }                                                                                                \
  QENHTUKEY_API int QENHTUKEY_CALL PREFIX##VerifyPin(int handle, const char* pin, int pinLength) { \
    return KeyCall([&](KeyService& s) { return s.VerifyPin(FAMILY, handle, pin, pinLength); });    \
  }                                                                                                \
  QENHTUKEY_API int QENHTUKEY_CALL PREFIX##Disconnect(int handle) {                                \
    return KeyCall([&](KeyService& s) { return s.Disconnect(FAMILY, handle); });                   \
  }                                                                                                \
  QENHTUKEY_API int QENHTUKEY_CALL PREFIX##GetPubCert(int handle, unsigned char* certificate,      \
                                                      int* certificateLength) {                    \
    return KeyCall([&](KeyService& s) {                                                            \
      return s.GetCertificate(FAMILY, handle, certificate, certificateLength);                     \
    });                                                                                            \
  }                                                                                                \
  QENHTUKEY_API int QENHTUKEY_CALL PREFIX##ReadObject(int handle, unsigned char* data,             \
                                                      int* dataLength, int selector) {             \
    return KeyCall(                                                                                \
        [&](KeyService& s) { return s.ReadObject(FAMILY, handle, data, dataLength, selector); });  \
  }                                                                                                \
  QENHTUKEY_API int QENHTUKEY_CALL PREFIX##WriteObject(int handle, const unsigned char* data,      \
                                                       int dataLength, int selector) {             \
    return KeyCall(                                                                                \
        [&](KeyService& s) { return s.WriteObject(FAMILY, handle, data, dataLength, selector); }); \
  }                                                                                                \
  QENHTUKEY_API int QENHTUKEY_CALL PREFIX##DeleteObject(int handle, int selector) {                \
    return KeyCall([&](KeyService& s) { return s.DeleteObject(FAMILY, handle, selector); });       \
  }                                                                                                \
  QENHTUKEY_API int QENHTUKEY_CALL PREFIX##GetSerialNumber(int handle, char* serial,               \
                                                           int* serialLength) {                    \
    return KeyCall(                                                                                \
        [&](KeyService& s) { return s.GetSerialNumber(FAMILY, handle, serial, serialLength); });   \
  }

// Each expansion defines eight functions that differ only in the Family passed on, so the service
// keeps the two families' handles apart. When the library is built, QENHTUKEY_API expands to
// nothing, and the exports come from the module-definition file.
QENHTUKEY_FAMILY(Key, Family::kKey)
QENHTUKEY_FAMILY(KeyT, Family::kKeyT)
