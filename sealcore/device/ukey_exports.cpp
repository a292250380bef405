// Key-device exports: each picks the key library's operation of the named
// family and passes the caller's arguments on; the library's result comes
// back unchanged. The sign-info operations add the selector of the one
// sign-info object. Nothing can throw here.
#include "qenhtukey.h"
#include "sealcore.h"
#include "device/device_type.h"

namespace {

using sealcore::KeyFamily;
using sealcore::KeyFamilyOf;

}  // namespace

// Only the kKey family answers this check. A kKeyT device type gets QEN_ERR_UNSUPPORTED just as an
// unrecognised type does, so that code does not say whether a kKeyT device is present.
SEALCORE_API int SEALCORE_CALL QENUkeyCheckEKeyExist(const char* deviceType) {
  return KeyFamilyOf(deviceType) == KeyFamily::kKey ? KeyCheckExist() : QEN_ERR_UNSUPPORTED;
}

// The family is worked out again from deviceType on every call and no handle is recorded here, so
// later calls must pass the same device type. A handle from one family given with the other
// family's type goes to the other library's operation.
SEALCORE_API int SEALCORE_CALL QENUkeyConnect(const char* deviceType, int* handle) {
  switch (KeyFamilyOf(deviceType)) {
    case KeyFamily::kKey:
      return KeyConnect(handle);
    case KeyFamily::kKeyT:
      return KeyTConnect(handle);
    default:
      return QEN_ERR_UNSUPPORTED;
  }
}

// pin and pinLength are passed on unchecked; any test for a null pin or a mismatched length is
// left to the key library.
SEALCORE_API int SEALCORE_CALL QENUkeyVerifyPin(const char* deviceType, int handle, const char* pin,
                                                int pinLength) {
  switch (KeyFamilyOf(deviceType)) {
    case KeyFamily::kKey:
      return KeyVerifyPin(handle, pin, pinLength);
    case KeyFamily::kKeyT:
      return KeyTVerifyPin(handle, pin, pinLength);
    default:
      return QEN_ERR_UNSUPPORTED;
  }
}

SEALCORE_API int SEALCORE_CALL QENUkeyDisconnect(const char* deviceType, int handle) {
  switch (KeyFamilyOf(deviceType)) {
    case KeyFamily::kKey:
      return KeyDisconnect(handle);
    case KeyFamily::kKeyT:
      return KeyTDisconnect(handle);
    default:
      return QEN_ERR_UNSUPPORTED;
  }
}

// certificate and certificateLength are passed on as they are; how the length is read or written,
// and what a short buffer yields, is decided by the key library.
SEALCORE_API int SEALCORE_CALL QENUkeyGetPubCert(const char* deviceType, int handle,
                                                 unsigned char* certificate,
                                                 int* certificateLength) {
  switch (KeyFamilyOf(deviceType)) {
    case KeyFamily::kKey:
      return KeyGetPubCert(handle, certificate, certificateLength);
    case KeyFamily::kKeyT:
      return KeyTGetPubCert(handle, certificate, certificateLength);
    default:
      return QEN_ERR_UNSUPPORTED;
  }
}

// QEN_SIGN_INFO_SLOT is the same selector in read, write and delete, so these three exports always
// act on one object and no other object can be reached through them.
SEALCORE_API int SEALCORE_CALL QENUkeyReadSignInfo(const char* deviceType, int handle,
                                                   unsigned char* data, int* dataLength) {
  switch (KeyFamilyOf(deviceType)) {
    case KeyFamily::kKey:
      return KeyReadObject(handle, data, dataLength, QEN_SIGN_INFO_SLOT);
    case KeyFamily::kKeyT:
      return KeyTReadObject(handle, data, dataLength, QEN_SIGN_INFO_SLOT);
    default:
      return QEN_ERR_UNSUPPORTED;
  }
}

// dataLength is passed as given, with no check against data or any size limit here; any limit on
// the object's size is the library's to enforce.
SEALCORE_API int SEALCORE_CALL QENUkeyWriteSignInfo(const char* deviceType, int handle,
                                                    const unsigned char* data, int dataLength) {
  switch (KeyFamilyOf(deviceType)) {
    case KeyFamily::kKey:
      return KeyWriteObject(handle, data, dataLength, QEN_SIGN_INFO_SLOT);
    case KeyFamily::kKeyT:
      return KeyTWriteObject(handle, data, dataLength, QEN_SIGN_INFO_SLOT);
    default:
      return QEN_ERR_UNSUPPORTED;
  }
}

SEALCORE_API int SEALCORE_CALL QENUkeyDeleteSignInfo(const char* deviceType, int handle) {
  switch (KeyFamilyOf(deviceType)) {
    case KeyFamily::kKey:
      return KeyDeleteObject(handle, QEN_SIGN_INFO_SLOT);
    case KeyFamily::kKeyT:
      return KeyTDeleteObject(handle, QEN_SIGN_INFO_SLOT);
    default:
      return QEN_ERR_UNSUPPORTED;
  }
}

SEALCORE_API int SEALCORE_CALL QENUkeyGetSerialNumber(const char* deviceType, int handle,
                                                      char* serial, int* serialLength) {
  switch (KeyFamilyOf(deviceType)) {
    case KeyFamily::kKey:
      return KeyGetSerialNumber(handle, serial, serialLength);
    case KeyFamily::kKeyT:
      return KeyTGetSerialNumber(handle, serial, serialLength);
    default:
      return QEN_ERR_UNSUPPORTED;
  }
}

SEALCORE_API int SEALCORE_CALL QENUkeySignature(const char* deviceType, const unsigned char* data,
                                                int dataLength, unsigned char* signature,
                                                int* signatureLength) {
  // Signing takes no handle: both families reach the same operation.
  if (KeyFamilyOf(deviceType) == KeyFamily::kUnsupported) return QEN_ERR_UNSUPPORTED;
  // With no handle, the device that signs is chosen inside the library, not by this export.
  // deviceType only decides between refusing and signing, so a kKeyT type and a kKey type lead to
  // the same call.
  return KeySignData(data, dataLength, signature, signatureLength);
}
