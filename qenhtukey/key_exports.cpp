// The exported operations of QenHtUKey_x64: both families over one service.
#include <new>

#include "qenhtukey.h"
#include "qenhtukey/key_service.h"

#define QENHTUKEY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using qenhtukey::Family;
using qenhtukey::KeyService;

// No exception may unwind into a C caller; in practice only bad_alloc comes.
template <typename Body>
int Guarded(Body&& body) noexcept {
  try {
    return static_cast<int>(body(KeyService::Instance()));
  } catch (const std::bad_alloc&) {
    return static_cast<int>(CKR_HOST_MEMORY);
  } catch (...) {
    return static_cast<int>(CKR_GENERAL_ERROR);
  }
}

}  // namespace

QENHTUKEY_EXPORT int KeyCheckExist(void) {
  return Guarded([&](KeyService& s) { return s.CheckExist(); });
}

QENHTUKEY_EXPORT int KeySignData(const unsigned char* data, int dataLength,
                                 unsigned char* signature, int* signatureLength) {
  return Guarded(
      [&](KeyService& s) { return s.Sign(data, dataLength, signature, signatureLength); });
}

// The eight per-connection operations, once per family.
#define QENHTUKEY_FAMILY(PREFIX, FAMILY)                                                           \
  QENHTUKEY_EXPORT int PREFIX##Connect(int* handle) {                                              \
    return Guarded([&](KeyService& s) { return s.Connect(FAMILY, handle); });                      \
  }                                                                                                \
  QENHTUKEY_EXPORT int PREFIX##VerifyPin(int handle, const char* pin, int pinLength) {             \
    return Guarded([&](KeyService& s) { return s.VerifyPin(FAMILY, handle, pin, pinLength); });    \
  }                                                                                                \
  QENHTUKEY_EXPORT int PREFIX##Disconnect(int handle) {                                            \
    return Guarded([&](KeyService& s) { return s.Disconnect(FAMILY, handle); });                   \
  }                                                                                                \
  QENHTUKEY_EXPORT int PREFIX##GetPubCert(int handle, unsigned char* certificate,                  \
                                          int* certificateLength) {                                \
    return Guarded([&](KeyService& s) {                                                            \
      return s.GetCertificate(FAMILY, handle, certificate, certificateLength);                     \
    });                                                                                            \
  }                                                                                                \
  QENHTUKEY_EXPORT int PREFIX##ReadObject(int handle, unsigned char* data, int* dataLength,        \
                                          int selector) {                                          \
    return Guarded(                                                                                \
        [&](KeyService& s) { return s.ReadObject(FAMILY, handle, data, dataLength, selector); });  \
  }                                                                                                \
  QENHTUKEY_EXPORT int PREFIX##WriteObject(int handle, const unsigned char* data, int dataLength,  \
                                           int selector) {                                         \
    return Guarded(                                                                                \
        [&](KeyService& s) { return s.WriteObject(FAMILY, handle, data, dataLength, selector); }); \
  }                                                                                                \
  QENHTUKEY_EXPORT int PREFIX##DeleteObject(int handle, int selector) {                            \
    return Guarded([&](KeyService& s) { return s.DeleteObject(FAMILY, handle, selector); });       \
  }                                                                                                \
  QENHTUKEY_EXPORT int PREFIX##GetSerialNumber(int handle, char* serial, int* serialLength) {      \
    return Guarded(                                                                                \
        [&](KeyService& s) { return s.GetSerialNumber(FAMILY, handle, serial, serialLength); });   \
  }

QENHTUKEY_FAMILY(Key, Family::kKey)
QENHTUKEY_FAMILY(KeyT, Family::kKeyT)
