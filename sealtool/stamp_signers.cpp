#include "stamp_signers.h"

#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstring>

#include "command_line.h"
#include "device_results.h"
#include "pfx_credential.h"
#include "qenhtukey.h"
#include "qenpki.h"
#include "sealcore.h"

namespace sealtool {

namespace {

// The largest ECDSA signature as r || s (P-521), more than any key the
// stamp accepts needs.
constexpr size_t kMaxRawEcdsa = 2 * 66;
constexpr size_t kCertificateRoom = 4096;

// Copies |bytes| into the caller's room, or says it does not fit.
int Deliver(const Bytes& bytes, unsigned char* signature, int* signature_length,
            std::string* error) {
  if (*signature_length < 0 || bytes.size() > static_cast<size_t>(*signature_length)) {
    *error = "the signature (" + std::to_string(bytes.size()) + " bytes) does not fit the " +
             std::to_string(*signature_length) + " bytes reserved for it";
    return kSignatureTooLarge;
  }
  std::memcpy(signature, bytes.data(), bytes.size());
  *signature_length = static_cast<int>(bytes.size());
  return 0;
}

// PFX ----------------------------------------------------------------------

// PkiPfxSign gives what a PDF signature needs as it is: SHA-256 with RSA
// PKCS#1 v1.5, or ECDSA in DER. An SM2 key would sign with SM3, which PDF
// validators do not know; its certificate is refused by the stamp before
// anything is signed.
class PfxSigner : public StampSigner {
 public:
  explicit PfxSigner(const std::string& path) : path_(path), credential_(path) {}

  void Unlock(SecretInput* secrets) override {
    credential_.AskPassword(secrets);
    certificate_ =
        FillPki(path_.c_str(), kCertificateRoom, [this](unsigned char* buffer, int* length) {
          return PkiGetPfxCert(credential_.get(), credential_.size(), buffer, length);
        });
  }

  int Sign(const unsigned char* data, size_t length, unsigned char* signature,
           int* signature_length) noexcept override {
    try {
      Bytes out;
      int result = QENPKI_ERR_BUFFER_TOO_SMALL;
      CallGrowing(
          1024, QENPKI_ERR_BUFFER_TOO_SMALL,
          [&](unsigned char* buffer, int* buffer_length) {
            return PkiPfxSign(credential_.get(), credential_.size(), data, static_cast<int>(length),
                              buffer, buffer_length);
          },
          &out, &result);
      if (result != QENPKI_OK) {
        error_ = std::string("PkiPfxSign: ") + PkiResultText(result) + " (" +
                 std::to_string(result) + ")";
        return result;
      }
      return Deliver(out, signature, signature_length, &error_);
    } catch (const std::exception& e) {
      error_ = e.what();
      return QENPKI_ERR_INTERNAL;
    }
  }

 private:
  std::string path_;
  PfxCredential credential_;
};

// Token --------------------------------------------------------------------

// One family of the key library's exports; the two do the same work with
// handles of their own.
struct KeyFamily {
  const char* name;
  int(QENHTUKEY_CALL* connect)(int* handle);
  int(QENHTUKEY_CALL* verify_pin)(int handle, const char* pin, int pin_length);
  int(QENHTUKEY_CALL* disconnect)(int handle);
  int(QENHTUKEY_CALL* get_certificate)(int handle, unsigned char* certificate, int* length);
};

constexpr KeyFamily kKeyFamilies[] = {
    {QEN_DEVICE_HAITAIUKEY, KeyConnect, KeyVerifyPin, KeyDisconnect, KeyGetPubCert},
    {QEN_DEVICE_HAITAIUKEYT, KeyTConnect, KeyTVerifyPin, KeyTDisconnect, KeyTGetPubCert},
};

const KeyFamily& FamilyNamed(const std::string& name) {
  for (const KeyFamily& family : kKeyFamilies) {
    if (name == family.name) return family;
  }
  throw UsageError("--family is " QEN_DEVICE_HAITAIUKEY " or " QEN_DEVICE_HAITAIUKEYT);
}

// Whether the certificate's key is an EC key: the token then signs ECDSA
// and gives r || s.
bool HasEcKey(const Bytes& der) {
  const unsigned char* p = der.data();
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  if (cert == nullptr) return false;
  const EVP_PKEY* key = X509_get0_pubkey(cert);
  const bool ec = key != nullptr && EVP_PKEY_is_a(key, "EC");
  X509_free(cert);
  return ec;
}

// KeySignData hashes with SHA-256 itself (on the host, where the token
// lacks the combined mechanism, as SoftHSM2 does for ECDSA).
class TokenSigner : public StampSigner {
 public:
  explicit TokenSigner(const KeyFamily& family) : family_(family) {
    CheckKey(family_.connect(&handle_), "the key device");
    connected_ = true;
    certificate_ = FillKey("the key device's certificate", kCertificateRoom,
                           [this](unsigned char* out, int* length) {
                             return family_.get_certificate(handle_, out, length);
                           });
    ec_ = HasEcKey(certificate_);
  }
  ~TokenSigner() override {
    if (connected_) family_.disconnect(handle_);
  }
  TokenSigner(const TokenSigner&) = delete;
  TokenSigner& operator=(const TokenSigner&) = delete;

  void Unlock(SecretInput* secrets) override {
    Secret pin = secrets->Ask("PIN for the key device: ", "the PIN");
    CheckKey(family_.verify_pin(handle_, pin.text().data(), static_cast<int>(pin.text().size())),
             "the key device");
  }

  int Sign(const unsigned char* data, size_t length, unsigned char* signature,
           int* signature_length) noexcept override {
    try {
      Bytes raw;
      int result = CKR_BUFFER_TOO_SMALL;
      CallGrowing(
          ec_ ? kMaxRawEcdsa : 1024, CKR_BUFFER_TOO_SMALL,
          [&](unsigned char* buffer, int* buffer_length) {
            return KeySignData(data, static_cast<int>(length), buffer, buffer_length);
          },
          &raw, &result);
      if (result != CKR_OK) {
        error_ = std::string("the key device could not sign: ") + KeyResultText(result);
        return result;
      }
      if (!ec_) return Deliver(raw, signature, signature_length, &error_);
      Bytes der;
      if (!RawEcdsaToDer(raw.data(), raw.size(), &der)) {
        error_ = "the key device gave an ECDSA signature of " + std::to_string(raw.size()) +
                 " bytes, not r and s of equal length";
        return kSignatureMalformed;
      }
      return Deliver(der, signature, signature_length, &error_);
    } catch (const std::exception& e) {
      error_ = e.what();
      return CKR_HOST_MEMORY;
    }
  }

 private:
  const KeyFamily& family_;
  int handle_ = 0;
  bool connected_ = false;
  bool ec_ = false;
};

}  // namespace

bool RawEcdsaToDer(const unsigned char* raw, size_t length, Bytes* der) {
  if (length == 0 || length % 2 != 0 || length > kMaxRawEcdsa) return false;
  const int half = static_cast<int>(length / 2);
  ECDSA_SIG* sig = ECDSA_SIG_new();
  BIGNUM* r = BN_bin2bn(raw, half, nullptr);
  BIGNUM* s = BN_bin2bn(raw + half, half, nullptr);
  if (sig == nullptr || r == nullptr || s == nullptr || ECDSA_SIG_set0(sig, r, s) != 1) {
    BN_free(r);
    BN_free(s);
    ECDSA_SIG_free(sig);
    return false;
  }
  const int size = i2d_ECDSA_SIG(sig, nullptr);
  bool ok = size > 0;
  if (ok) {
    der->resize(static_cast<size_t>(size));
    unsigned char* p = der->data();
    ok = i2d_ECDSA_SIG(sig, &p) == size;
  }
  ECDSA_SIG_free(sig);  // frees r and s, which it owns since set0
  return ok;
}

std::unique_ptr<StampSigner> NewPfxSigner(const std::string& path) {
  return std::make_unique<PfxSigner>(path);
}

std::unique_ptr<StampSigner> NewTokenSigner(const std::string& family) {
  return std::make_unique<TokenSigner>(FamilyNamed(family));
}

}  // namespace sealtool
