/*
 * Turns the nonzero results of the key library and the PKI library into Failure messages of the
 * form "CALL: words (code)". Each *ResultText function maps known codes to words and falls back to
 * a generic phrase. CheckKey and CheckPki throw on anything but 0; the templates in
 * device_results.h pass them in as the check.
 */
#include "device_results.h"

#include <p11-kit/pkcs11.h>

#include <cstdio>
#include <string>

#include "command_line.h"
#include "qenpki.h"
#include "sealcore.h"

namespace sealtool {

namespace {

std::string Hex(int value) {
  char text[16];
  // The cast makes a negative result print as its unsigned bits, and %03X pads short codes, so
  // CKR_PIN_INCORRECT (0xA0) shows as 0x0A0. The 16 bytes hold the longest form, 0xFFFFFFFF, with
  // its terminator.
  std::snprintf(text, sizeof text, "0x%03X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

const char* KeyResultText(int result) {
  switch (result) {
    case QEN_ERR_UNSUPPORTED:
      return "not supported for this device family";
    case CKR_HOST_MEMORY:
      return "out of memory";
    case CKR_ARGUMENTS_BAD:
      return "bad arguments";
    case CKR_DATA_LEN_RANGE:
      return "the data are too large for the token";
    case CKR_DEVICE_ERROR:
      return "device error";
    case CKR_DEVICE_REMOVED:
      return "the key device was removed";
    case CKR_KEY_HANDLE_INVALID:
      return "the token has no private key that signs";
    case CKR_KEY_TYPE_INCONSISTENT:
      return "the token's key is neither RSA nor EC";
    case CKR_OBJECT_HANDLE_INVALID:
      return "not on the token";
    case CKR_PIN_INCORRECT:
      return "wrong PIN";
    case CKR_PIN_INVALID:
      return "the PIN holds characters the token does not accept";
    case CKR_PIN_LEN_RANGE:
      return "the PIN is too short or too long for the token";
    case CKR_PIN_LOCKED:
      return "the PIN is locked";
    case CKR_SESSION_HANDLE_INVALID:
      return "the connection is not valid";
    case CKR_TOKEN_NOT_PRESENT:
      return "no key device found";
    case CKR_USER_NOT_LOGGED_IN:
      return "the PIN was not checked";
    case CKR_BUFFER_TOO_SMALL:
      return "buffer too small";
    case CKR_LIBRARY_LOAD_FAILED:
      return "the PKCS#11 module cannot be loaded (see SEALKIT_PKCS11_MODULE)";
  }
  // Any code not listed above gets this generic text; CheckKey still appends the number.
  return "the key library failed";
}

const char* PkiResultText(int result) {
  switch (result) {
    case QEN_ERR_UNSUPPORTED:
      return "unsupported credential kind";
    case QENPKI_ERR_ARGUMENTS:
      return "bad arguments";
    case QENPKI_ERR_CREDENTIAL:
      return "not a usable PFX credential";
    case QENPKI_ERR_PASSWORD:
      return "wrong password for the PFX file";
    case QENPKI_ERR_BAD_SIGNATURE:
      return "the signature does not match the data and the certificate";
    case QENPKI_ERR_CERTIFICATE:
      return "not a certificate whose key can verify";
    case QENPKI_ERR_BUFFER_TOO_SMALL:
      return "buffer too small";
  }
  return "the PKI library failed";
}

void CheckKey(int result, const char* call) {
  if (result == 0) return;
  // QEN_ERR_UNSUPPORTED is sealcore's own code and is printed in decimal. Every other result is
  // shown in hex as a PKCS#11 value, e.g. "QENUkeyVerifyPin: wrong PIN (0x0A0)".
  throw Failure(std::string(call) + ": " + KeyResultText(result) + " (" +
                (result == QEN_ERR_UNSUPPORTED ? std::to_string(result) : Hex(result)) + ")");
}

void CheckPki(int result, const char* call) {
  if (result == 0) return;
  // PKI results are always shown in decimal.
  throw Failure(std::string(call) + ": " + PkiResultText(result) + " (" + std::to_string(result) +
                ")");
}

}  // namespace sealtool
