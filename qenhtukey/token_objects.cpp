/*
 * Finds, reads, creates and signs with objects on a PKCS#11 token through a module's function
 * list, in a session the caller opened; only FindToken opens sessions itself, briefly. Every
 * search goes through FindObjects, which ends any search it starts. Certificates and keys are
 * paired by CKA_ID: FindCertificate prefers a certificate whose ID a key shares, and
 * SignWithTokenKey prefers the signing key with that certificate's ID. Data objects are named by a
 * label built from a selector and are accepted only when private and carrying the application
 * mark.
 */
#include "token_objects.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "ck_size.h"
#include "qenhtukey.h"

namespace qenhtukey {
namespace {

constexpr CK_ULONG kFindBatch = 16;
constexpr char kApplication[] = QENHTUKEY_SIGN_INFO_APPLICATION;

// RFC 8017, 9.2 note 1: the DER DigestInfo prefix of a SHA-256 digest.
constexpr unsigned char kSha256DigestInfo[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60,
                                               0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                                               0x01, 0x05, 0x00, 0x04, 0x20};

// Selector 3 gives "sealkit sign info 3" and -3 gives "sealkit sign info -3", so each selector has
// a label of its own.
std::string SignInfoLabel(int selector) { return "sealkit sign info " + std::to_string(selector); }

// PKCS#11 text fields are blank-padded; some modules pad with zero bytes.
std::string Trimmed(const unsigned char* field, size_t size) {
  std::string text(reinterpret_cast<const char*>(field), size);
  // The two-argument string keeps the zero byte that a plain literal would stop at; a field of
  // padding only gives an empty string.
  const size_t end = text.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// found is emptied first, so after an error it holds only what was gathered before the error.
CK_RV FindObjects(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session, CK_ATTRIBUTE* templ,
                  CK_ULONG count, std::vector<CK_OBJECT_HANDLE>* found) {
  found->clear();
  CK_RV rv = p11->C_FindObjectsInit(session, templ, count);
  if (rv != CKR_OK) return rv;
  CK_OBJECT_HANDLE batch[kFindBatch];
  CK_ULONG got = 0;
  while ((rv = p11->C_FindObjects(session, batch, kFindBatch, &got)) == CKR_OK && got > 0) {
    found->insert(found->end(), batch, batch + got);
  }
  // Ended even after a failed C_FindObjects, so the session has no search left active for its next
  // C_FindObjectsInit; the first error is the one returned.
  const CK_RV final_rv = p11->C_FindObjectsFinal(session);
  return rv != CKR_OK ? rv : final_rv;
}

CK_RV FindByClass(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session, CK_OBJECT_CLASS cls,
                  std::vector<CK_OBJECT_HANDLE>* found) {
  CK_ATTRIBUTE templ[] = {{CKA_CLASS, &cls, sizeof cls}};
  return FindObjects(p11, session, templ, 1, found);
}

// A CKA_ID that is absent, unavailable or sensitive gives an empty id with CKR_OK, which callers
// treat as nothing to match.
CK_RV ObjectId(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
               Bytes* id) {
  bool exists = false;
  const CK_RV rv = ReadAttribute(p11, session, object, CKA_ID, id, &exists);
  if (rv == CKR_OK && !exists) id->clear();
  return rv;
}

// The first object of |candidates| whose CKA_ID is |id|; else the first.
CK_RV PreferId(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session,
               const std::vector<CK_OBJECT_HANDLE>& candidates, const Bytes& id,
               CK_OBJECT_HANDLE* chosen) {
  *chosen = candidates.front();
  // An empty id keeps the first candidate; candidates must not be empty, since front was already
  // read.
  if (id.empty()) return CKR_OK;
  Bytes other;
  for (CK_OBJECT_HANDLE c : candidates) {
    const CK_RV rv = ObjectId(p11, session, c, &other);
    if (rv != CKR_OK) return rv;
    if (other == id) {
      *chosen = c;
      break;
    }
  }
  return CKR_OK;
}

// Whether |object| is private and carries our application, read back from
// the token.
CK_RV IsSignInfo(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                 bool* ours) {
  // Read directly rather than through ReadAttribute, so an unreadable CKA_PRIVATE fails the check
  // instead of counting as absent.
  CK_BBOOL is_private = CK_FALSE;
  CK_ATTRIBUTE attribute = {CKA_PRIVATE, &is_private, sizeof is_private};
  CK_RV rv = p11->C_GetAttributeValue(session, object, &attribute, 1);
  if (rv != CKR_OK) return rv;
  Bytes application;
  bool exists = false;
  // The mark must exist and equal the application bytes exactly, without their terminator.
  rv = ReadAttribute(p11, session, object, CKA_APPLICATION, &application, &exists);
  if (rv != CKR_OK) return rv;
  *ours = is_private == CK_TRUE && exists &&
          application == Bytes(kApplication, kApplication + sizeof kApplication - 1);
  return CKR_OK;
}

// Any error, such as an unknown mechanism, or a mechanism without CKF_SIGN counts as unsupported,
// which sends SignWithTokenKey to its hash-on-host path.
bool HasMechanism(CK_FUNCTION_LIST_PTR p11, CK_SLOT_ID slot, CK_MECHANISM_TYPE type) {
  CK_MECHANISM_INFO info = {};
  return p11->C_GetMechanismInfo(slot, type, &info) == CKR_OK && (info.flags & CKF_SIGN) != 0;
}

bool Sha256(const unsigned char* data, size_t length, unsigned char digest[32]) {
  unsigned int digest_length = 0;
  // Empty input still gets a pointer, so null data with length 0 hashes the empty message.
  static const unsigned char kNothing = 0;
  return EVP_Digest(length > 0 ? data : &kNothing, length, digest, &digest_length, EVP_sha256(),
                    nullptr) == 1 &&
         digest_length == 32;
}

CK_RV SignWith(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE key,
               CK_MECHANISM_TYPE type, const unsigned char* data, size_t length, Bytes* signature) {
  CK_ULONG in_length = 0;
  if (!FitSize(length, &in_length)) return CKR_DATA_LEN_RANGE;
  CK_MECHANISM mechanism = {type, nullptr, 0};
  CK_RV rv = p11->C_SignInit(session, &mechanism, key);
  if (rv != CKR_OK) return rv;
  static unsigned char kNothing = 0;
  CK_BYTE_PTR in = length > 0 ? const_cast<CK_BYTE_PTR>(data) : &kNothing;
  CK_ULONG size = 0;
  // A size query leaves the operation active; the second call ends it.
  rv = p11->C_Sign(session, in, in_length, nullptr, &size);
  if (rv != CKR_OK) return rv;
  // Sized by the query, then cut to the length the second call reports, which may be smaller.
  signature->assign(size, 0);
  rv = p11->C_Sign(session, in, in_length, signature->data(), &size);
  if (rv == CKR_OK) signature->resize(size);
  return rv;
}

}  // namespace

// With a label, returns the first initialized token whose trimmed label equals it; with none, the
// first initialized token that needs a login and shows a certificate in a public session. Slots
// whose info or session fails are skipped; no match gives CKR_TOKEN_NOT_PRESENT.
CK_RV FindToken(CK_FUNCTION_LIST_PTR p11, const std::string& label, CK_SLOT_ID* slot) {
  std::vector<CK_SLOT_ID> slots;
  CK_ULONG count = 0;
  CK_RV rv;
  do {
    rv = p11->C_GetSlotList(CK_TRUE, nullptr, &count);
    if (rv != CKR_OK) return rv;
    slots.resize(count);
    rv = p11->C_GetSlotList(CK_TRUE, slots.data(), &count);
  } while (rv == CKR_BUFFER_TOO_SMALL);  // a token came in between
  if (rv != CKR_OK) return rv;
  // The fill may report fewer slots than the query did, so the list is cut to the final count.
  slots.resize(count);

  for (CK_SLOT_ID s : slots) {
    CK_TOKEN_INFO info = {};
    if (p11->C_GetTokenInfo(s, &info) != CKR_OK) continue;
    if ((info.flags & CKF_TOKEN_INITIALIZED) == 0) continue;
    if (!label.empty()) {
      if (Trimmed(info.label, sizeof info.label) != label) continue;
      *slot = s;
      return CKR_OK;
    }
    if ((info.flags & CKF_LOGIN_REQUIRED) == 0) continue;
    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    if (p11->C_OpenSession(s, CKF_SERIAL_SESSION, nullptr, nullptr, &session) != CKR_OK) continue;
    std::vector<CK_OBJECT_HANDLE> certificates;
    rv = FindByClass(p11, session, CKO_CERTIFICATE, &certificates);
    // Closed before the result is looked at; a failed search only skips this slot.
    p11->C_CloseSession(session);
    if (rv == CKR_OK && !certificates.empty()) {
      *slot = s;
      return CKR_OK;
    }
  }
  return CKR_TOKEN_NOT_PRESENT;
}

// Queries the length, then fills a buffer of that size. exists is false and value untouched when
// the attribute is unavailable, sensitive or invalid for the object; the last two still return
// CKR_OK, so callers must check exists.
CK_RV ReadAttribute(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                    CK_ATTRIBUTE_TYPE type, Bytes* value, bool* exists) {
  CK_ATTRIBUTE attribute = {type, nullptr, 0};
  CK_RV rv = p11->C_GetAttributeValue(session, object, &attribute, 1);
  *exists = rv == CKR_OK && attribute.ulValueLen != CK_UNAVAILABLE_INFORMATION;
  if (rv == CKR_ATTRIBUTE_TYPE_INVALID || rv == CKR_ATTRIBUTE_SENSITIVE) return CKR_OK;
  if (rv != CKR_OK || !*exists) return rv;
  value->assign(attribute.ulValueLen, 0);
  attribute.pValue = value->data();
  rv = p11->C_GetAttributeValue(session, object, &attribute, 1);
  if (rv == CKR_OK) value->resize(attribute.ulValueLen);
  return rv;
}

// No X.509 certificate gives CKR_OBJECT_HANDLE_INVALID; a single one is taken as is; of several,
// the first whose non-empty CKA_ID some private or public key shares, else the first found.
CK_RV FindCertificate(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session,
                      CK_OBJECT_HANDLE* certificate) {
  CK_OBJECT_CLASS cls = CKO_CERTIFICATE;
  CK_CERTIFICATE_TYPE type = CKC_X_509;
  CK_ATTRIBUTE templ[] = {{CKA_CLASS, &cls, sizeof cls},
                          {CKA_CERTIFICATE_TYPE, &type, sizeof type}};
  std::vector<CK_OBJECT_HANDLE> certificates;
  CK_RV rv = FindObjects(p11, session, templ, 2, &certificates);
  if (rv != CKR_OK) return rv;
  if (certificates.empty()) return CKR_OBJECT_HANDLE_INVALID;
  *certificate = certificates.front();
  if (certificates.size() == 1) return CKR_OK;
  // Of several certificates (a CA's beside the signer's), the one with a key.
  std::vector<CK_OBJECT_HANDLE> keys, more;
  for (CK_OBJECT_CLASS key_class : {CKO_PRIVATE_KEY, CKO_PUBLIC_KEY}) {
    rv = FindByClass(p11, session, key_class, &more);
    if (rv != CKR_OK) return rv;
    keys.insert(keys.end(), more.begin(), more.end());
  }
  Bytes cert_id, key_id;
  for (CK_OBJECT_HANDLE c : certificates) {
    if ((rv = ObjectId(p11, session, c, &cert_id)) != CKR_OK) return rv;
    // Skipping an empty ID keeps it from matching keys that have no ID, whose ObjectId is empty
    // too.
    if (cert_id.empty()) continue;
    for (CK_OBJECT_HANDLE k : keys) {
      if ((rv = ObjectId(p11, session, k, &key_id)) != CKR_OK) return rv;
      if (key_id == cert_id) {
        *certificate = c;
        return CKR_OK;
      }
    }
  }
  return CKR_OK;
}

// Empty objects with CKR_OK means nothing is stored for this selector; several are returned when
// several were created with it.
CK_RV FindSignInfo(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session, int selector,
                   std::vector<CK_OBJECT_HANDLE>* objects) {
  // Anyone may put a public data object with our label on a token without
  // the PIN; only a private object, which takes the PIN to make, and one
  // marked with our application is taken for ours.
  CK_OBJECT_CLASS cls = CKO_DATA;
  CK_BBOOL yes = CK_TRUE;
  const std::string label = SignInfoLabel(selector);
  CK_ULONG label_size = 0;
  if (!FitSize(label.size(), &label_size)) return CKR_ARGUMENTS_BAD;
  CK_ATTRIBUTE templ[] = {
      {CKA_CLASS, &cls, sizeof cls},
      {CKA_TOKEN, &yes, sizeof yes},
      {CKA_PRIVATE, &yes, sizeof yes},
      {CKA_LABEL, const_cast<char*>(label.data()), label_size},
      {CKA_APPLICATION, const_cast<char*>(kApplication), sizeof kApplication - 1}};
  std::vector<CK_OBJECT_HANDLE> found;
  CK_RV rv = FindObjects(p11, session, templ, sizeof templ / sizeof templ[0], &found);
  if (rv != CKR_OK) return rv;
  // A module that matches a template loosely must not hand us someone
  // else's object either: each one found is checked again.
  objects->clear();
  for (CK_OBJECT_HANDLE object : found) {
    bool ours = false;
    if ((rv = IsSignInfo(p11, session, object, &ours)) != CKR_OK) return rv;
    if (ours) objects->push_back(object);
  }
  return CKR_OK;
}

// Creates an object with the five attributes FindSignInfo searches for plus the data as CKA_VALUE,
// so the same selector finds it; an existing object of that selector is left in place.
CK_RV CreateSignInfo(CK_FUNCTION_LIST_PTR p11, CK_SESSION_HANDLE session, int selector,
                     const unsigned char* data, size_t length, CK_OBJECT_HANDLE* object) {
  CK_OBJECT_CLASS cls = CKO_DATA;
  CK_BBOOL yes = CK_TRUE;
  const std::string label = SignInfoLabel(selector);
  CK_ULONG label_size = 0, value_size = 0;
  if (!FitSize(label.size(), &label_size)) return CKR_ARGUMENTS_BAD;
  if (!FitSize(length, &value_size)) return CKR_DATA_LEN_RANGE;
  static unsigned char kNothing = 0;
  CK_ATTRIBUTE templ[] = {
      {CKA_CLASS, &cls, sizeof cls},
      {CKA_TOKEN, &yes, sizeof yes},
      {CKA_PRIVATE, &yes, sizeof yes},
      {CKA_LABEL, const_cast<char*>(label.data()), label_size},
      {CKA_APPLICATION, const_cast<char*>(kApplication), sizeof kApplication - 1},
      {CKA_VALUE, length > 0 ? const_cast<unsigned char*>(data) : &kNothing, value_size}};
  return p11->C_CreateObject(session, templ, sizeof templ / sizeof templ[0], object);
}

// Signs with SHA-256 by a private key with CKA_SIGN: RSA keys by PKCS#1 v1.5, EC keys by ECDSA,
// and other types give CKR_KEY_TYPE_INCONSISTENT; no such key gives CKR_KEY_HANDLE_INVALID.
CK_RV SignWithTokenKey(CK_FUNCTION_LIST_PTR p11, CK_SLOT_ID slot, CK_SESSION_HANDLE session,
                       const unsigned char* data, size_t length, Bytes* signature) {
  CK_OBJECT_CLASS cls = CKO_PRIVATE_KEY;
  CK_BBOOL yes = CK_TRUE;
  CK_ATTRIBUTE templ[] = {{CKA_CLASS, &cls, sizeof cls}, {CKA_SIGN, &yes, sizeof yes}};
  std::vector<CK_OBJECT_HANDLE> keys;
  CK_RV rv = FindObjects(p11, session, templ, 2, &keys);
  if (rv != CKR_OK) return rv;
  if (keys.empty()) return CKR_KEY_HANDLE_INVALID;

  Bytes cert_id;
  CK_OBJECT_HANDLE certificate = CK_INVALID_HANDLE;
  rv = FindCertificate(p11, session, &certificate);
  if (rv == CKR_OK) rv = ObjectId(p11, session, certificate, &cert_id);
  // A token without a certificate is no error here: cert_id stays empty and the first signing key
  // is used.
  if (rv != CKR_OK && rv != CKR_OBJECT_HANDLE_INVALID) return rv;
  CK_OBJECT_HANDLE key = CK_INVALID_HANDLE;
  if ((rv = PreferId(p11, session, keys, cert_id, &key)) != CKR_OK) return rv;

  CK_KEY_TYPE key_type = 0;
  CK_ATTRIBUTE type_attribute = {CKA_KEY_TYPE, &key_type, sizeof key_type};
  if ((rv = p11->C_GetAttributeValue(session, key, &type_attribute, 1)) != CKR_OK) return rv;
  CK_MECHANISM_TYPE combined, raw;
  if (key_type == CKK_RSA) {
    combined = CKM_SHA256_RSA_PKCS;
    raw = CKM_RSA_PKCS;
  } else if (key_type == CKK_EC) {
    combined = CKM_ECDSA_SHA256;
    raw = CKM_ECDSA;
  } else {
    return CKR_KEY_TYPE_INCONSISTENT;
  }
  // A token offering the combined mechanism hashes the data itself and is given all of it.
  if (HasMechanism(p11, slot, combined)) {
    return SignWith(p11, session, key, combined, data, length, signature);
  }
  // The token signs only what it is given: hash here, and for RSA wrap the
  // digest in its DigestInfo as CKM_SHA256_RSA_PKCS would.
  unsigned char input[sizeof kSha256DigestInfo + 32];
  // For RSA the input is the DigestInfo prefix followed by the 32-byte digest, for EC the bare
  // digest; a hashing failure gives CKR_HOST_MEMORY.
  size_t prefix = key_type == CKK_RSA ? sizeof kSha256DigestInfo : 0;
  std::memcpy(input, kSha256DigestInfo, prefix);
  if (!Sha256(data, length, input + prefix)) return CKR_HOST_MEMORY;
  return SignWith(p11, session, key, raw, input, prefix + 32, signature);
}

}  // namespace qenhtukey
