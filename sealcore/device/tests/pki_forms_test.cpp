// PFX files in forms that other tools make or that a crafted file takes,
// built with OpenSSL's PKCS#12 API from the fixture's RSA key and opened
// through sealcore's exports: files made under no password or the empty one,
// and files naming iteration counts that no reader should run.
#include <gtest/gtest.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <climits>
#include <memory>
#include <string>

#include "device_fixture.h"
#include "pki_oracle.h"
#include "qenpki.h"
#include "sealcore.h"
#include "test_support/device_fixtures.h"

namespace {

using test_support::DeviceFixturePath;

constexpr char kPassword[] = "sealkit-pass";
constexpr int kIterations = 2048;     // what OpenSSL writes by default
constexpr long kHugeCount = INT_MAX;  // 2^31 - 1
constexpr int kPbes2 = NID_aes_256_cbc;
constexpr int kPbes1 = NID_pbe_WithSHA1And3_Key_TripleDES_CBC;
// The key under PBES2 with scrypt (N 2^14, r 8, p 1), the certificates
// under kPbes2.
constexpr int kScrypt = NID_id_scrypt;

struct OpenSslFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(PKCS12* p) const { PKCS12_free(p); }
  void operator()(STACK_OF(PKCS7) * p) const { sk_PKCS7_pop_free(p, PKCS7_free); }
  void operator()(STACK_OF(PKCS12_SAFEBAG) * p) const {
    sk_PKCS12_SAFEBAG_pop_free(p, PKCS12_SAFEBAG_free);
  }
  void operator()(PBEPARAM* p) const { PBEPARAM_free(p); }
  void operator()(PBE2PARAM* p) const { PBE2PARAM_free(p); }
  void operator()(PBKDF2PARAM* p) const { PBKDF2PARAM_free(p); }
  void operator()(SCRYPT_PARAMS* p) const { SCRYPT_PARAMS_free(p); }
  void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
  void operator()(X509_ALGOR* p) const { X509_ALGOR_free(p); }
  void operator()(X509_SIG* p) const { X509_SIG_free(p); }
  void operator()(PKCS12_SAFEBAG* p) const { PKCS12_SAFEBAG_free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, OpenSslFree>;

template <typename T>
Owned<T> Unpack(const ASN1_ITEM* item, const ASN1_TYPE* parameter) {
  return Owned<T>(static_cast<T*>(ASN1_TYPE_unpack_sequence(item, parameter)));
}

// Rewrites |field| of the parameters |item| at |*parameter| to |count|.
template <typename T>
bool SetField(const ASN1_ITEM* item, ASN1_TYPE** parameter, ASN1_INTEGER* T::*field, long count) {
  auto params = Unpack<T>(item, *parameter);
  return params && ASN1_INTEGER_set(params.get()->*field, count) == 1 &&
         ASN1_TYPE_pack_sequence(item, params.get(), parameter) != nullptr;
}

// Rewrites the count that the password-based encryption |pbe| names to
// |count|: PBES1's or PBKDF2's iteration count, scrypt's p.
bool SetCount(X509_ALGOR* pbe, long count) {
  if (OBJ_obj2nid(pbe->algorithm) != NID_pbes2) {
    return SetField(ASN1_ITEM_rptr(PBEPARAM), &pbe->parameter, &PBEPARAM::iter, count);
  }
  auto pbes2 = Unpack<PBE2PARAM>(ASN1_ITEM_rptr(PBE2PARAM), pbe->parameter);
  if (!pbes2) return false;
  ASN1_TYPE** kdf = &pbes2->keyfunc->parameter;
  const bool set = OBJ_obj2nid(pbes2->keyfunc->algorithm) == NID_id_scrypt
                       ? SetField(ASN1_ITEM_rptr(SCRYPT_PARAMS), kdf,
                                  &SCRYPT_PARAMS::parallelizationParameter, count)
                       : SetField(ASN1_ITEM_rptr(PBKDF2PARAM), kdf, &PBKDF2PARAM::iter, count);
  return set && ASN1_TYPE_pack_sequence(ASN1_ITEM_rptr(PBE2PARAM), pbes2.get(), &pbe->parameter);
}

ByteVector Der(PKCS12* p12) {
  unsigned char* out = nullptr;
  const int length = i2d_PKCS12(p12, &out);
  if (length <= 0) return {};
  ByteVector der(out, out + length);
  OPENSSL_free(out);
  return der;
}

// Where a PFX names the count that is rewritten.
enum class Part {
  kNone,
  kMac,       // MacData
  kCertSafe,  // the enciphered safe of the certificate
  kKey,       // the shrouded key
};

// Where the shrouded key lies.
enum class Layout {
  kKeyApart,   // in a safe that is not enciphered, as OpenSSL and Windows put it
  kKeyInSafe,  // inside the certificate's enciphered safe
};

class PkiFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ByteVector der = ReadBytes(DeviceFixturePath("pki/rsa.p12"));
    ASSERT_FALSE(der.empty()) << "run the device_credentials fixture first";
    const unsigned char* p = der.data();
    Owned<PKCS12> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(der.size())));
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    ASSERT_TRUE(p12 && PKCS12_parse(p12.get(), kPassword, &key, &cert, nullptr) == 1);
    key_.reset(key);
    cert_.reset(cert);
    ASSERT_TRUE(MakeFolders(DeviceFixturePath("out")));
  }

  // QENGetPubCert's result for |pfx| under |password|; QENPfxSignature must
  // agree, and a certificate handed out must be the fixture's.
  int Open(const ByteVector& pfx, const char* password) {
    const QenPfxCredential credential = {pfx.data(), static_cast<int>(pfx.size()), password};
    unsigned char cert[4096];
    int cert_length = sizeof cert;
    const int rc =
        QENGetPubCert(QEN_CREDENTIAL_PFX, &credential, sizeof credential, cert, &cert_length);
    if (rc == QENPKI_OK) {
      EXPECT_EQ(ByteVector(cert, cert + cert_length), ReadBytes(DeviceFixturePath("pki/rsa.der")));
    }
    const unsigned char data[] = "sealkit";
    unsigned char signature[512];
    int signature_length = sizeof signature;
    EXPECT_EQ(QENPfxSignature(QEN_CREDENTIAL_PFX, &credential, sizeof credential, data, sizeof data,
                              signature, &signature_length),
              rc);
    return rc;
  }

  // Adds the key to |bags|, shrouded under |nid| at kIterations.
  PKCS12_SAFEBAG* AddKey(STACK_OF(PKCS12_SAFEBAG) * *bags, int nid) {
    if (nid != kScrypt) return PKCS12_add_key(bags, key_.get(), 0, kIterations, nid, kPassword);
    Owned<PKCS8_PRIV_KEY_INFO> info(EVP_PKEY2PKCS8(key_.get()));
    Owned<X509_ALGOR> pbe(
        PKCS5_pbe2_set_scrypt(EVP_aes_256_cbc(), nullptr, 0, nullptr, 1 << 14, 8, 1));
    if (!info || !pbe) return nullptr;
    Owned<X509_SIG> shrouded(PKCS8_set0_pbe(kPassword, -1, info.get(), pbe.get()));
    if (!shrouded) return nullptr;
    pbe.release();  // now |shrouded|'s
    Owned<PKCS12_SAFEBAG> bag(PKCS12_SAFEBAG_create0_pkcs8(shrouded.get()));
    if (!bag) return nullptr;
    shrouded.release();
    if (*bags == nullptr) *bags = sk_PKCS12_SAFEBAG_new_null();
    if (*bags == nullptr || sk_PKCS12_SAFEBAG_push(*bags, bag.get()) == 0) return nullptr;
    return bag.release();
  }

  // A PFX of the key (shrouded) and its certificate (in an enciphered safe,
  // |copies| times) under kPassword, made by OpenSSL at kIterations
  // throughout; then the count of |part| is set to |count| in every copy.
  // The MAC is made over the contents as they end up, so that the file is
  // sound apart from the count; a MAC's own count is set after it is made.
  ByteVector MakePfx(Layout layout, int nid, Part part, long count, int copies = 1) {
    const int safe_nid = nid == kScrypt ? kPbes2 : nid;
    STACK_OF(PKCS12_SAFEBAG)* certs = nullptr;
    STACK_OF(PKCS12_SAFEBAG)* keys = nullptr;
    PKCS12_SAFEBAG* cert_bag = PKCS12_add_cert(&certs, cert_.get());
    Owned<STACK_OF(PKCS12_SAFEBAG)> own_certs(certs);
    PKCS12_SAFEBAG* key_bag = AddKey(layout == Layout::kKeyInSafe ? &certs : &keys, nid);
    Owned<STACK_OF(PKCS12_SAFEBAG)> own_keys(keys);
    if (cert_bag == nullptr || key_bag == nullptr) return {};
    if (part == Part::kKey) {
      X509_ALGOR* pbe = nullptr;
      X509_SIG_getm(const_cast<X509_SIG*>(PKCS12_SAFEBAG_get0_pkcs8(key_bag)), &pbe, nullptr);
      if (pbe == nullptr || !SetCount(pbe, count)) return {};
    }

    STACK_OF(PKCS7)* safes = sk_PKCS7_new_null();
    Owned<STACK_OF(PKCS7)> own_safes(safes);
    for (int i = 0; i < copies; ++i) {
      if (PKCS12_add_safe(&safes, certs, safe_nid, kIterations, kPassword) == 0) return {};
      if (part != Part::kCertSafe) continue;
      PKCS7* safe = sk_PKCS7_value(safes, sk_PKCS7_num(safes) - 1);
      if (!SetCount(safe->d.encrypted->enc_data->algorithm, count)) return {};
    }
    if (keys != nullptr && PKCS12_add_safe(&safes, keys, -1, 0, nullptr) == 0) return {};

    Owned<PKCS12> p12(PKCS12_init(NID_pkcs7_data));
    if (!p12 || PKCS12_pack_authsafes(p12.get(), safes) != 1 ||
        PKCS12_set_mac(p12.get(), kPassword, -1, nullptr, 0, kIterations, nullptr) != 1) {
      return {};
    }
    if (part == Part::kMac) {
      const ASN1_INTEGER* iterations = nullptr;
      PKCS12_get0_mac(nullptr, nullptr, nullptr, &iterations, p12.get());
      if (iterations == nullptr ||
          ASN1_INTEGER_set(const_cast<ASN1_INTEGER*>(iterations), count) != 1) {
        return {};
      }
    }
    return Der(p12.get());
  }

  Owned<EVP_PKEY> key_;
  Owned<X509> cert_;
};

// Files made "without a password", as PKCS12_create makes them under a null
// password and under the empty one.
struct PasswordlessCase {
  const char* name;
  const char* made_under;
  int nid;  // of the key and the certificates
};

void PrintTo(const PasswordlessCase& c, std::ostream* os) { *os << c.name; }

class PkiPasswordlessTest : public PkiFormsTest,
                            public ::testing::WithParamInterface<PasswordlessCase> {};

TEST_P(PkiPasswordlessTest, OpensUnderEmptyAndNullPassword) {
  Owned<PKCS12> p12(PKCS12_create(GetParam().made_under, "me", key_.get(), cert_.get(), nullptr,
                                  GetParam().nid, GetParam().nid, 0, 0, 0));
  ASSERT_TRUE(p12);
  const ByteVector pfx = Der(p12.get());
  // OpenSSL opens it with an empty password, as sealtool gives it.
  const std::string file = DeviceFixturePath(std::string("out/passwordless_") + GetParam().name);
  WriteBytes(file, pfx);
  EXPECT_TRUE(pki_oracle::OpensUnderEmptyPassword(file));

  EXPECT_EQ(Open(pfx, ""), QENPKI_OK);
  EXPECT_EQ(Open(pfx, nullptr), QENPKI_OK);
  EXPECT_EQ(Open(pfx, " "), QENPKI_ERR_PASSWORD);
  EXPECT_EQ(Open(pfx, kPassword), QENPKI_ERR_PASSWORD);
}

INSTANTIATE_TEST_SUITE_P(Files, PkiPasswordlessTest,
                         ::testing::Values(PasswordlessCase{"null_pbes2", nullptr, kPbes2},
                                           PasswordlessCase{"null_pbes1", nullptr, kPbes1},
                                           PasswordlessCase{"empty_pbes2", "", kPbes2},
                                           PasswordlessCase{"empty_pbes1", "", kPbes1}),
                         [](const auto& p) { return std::string(p.param.name); });

// Counts past the bounds. Those the file shows before deciphering are
// refused whatever the password, so a wrong one gets the same answer; a key
// inside an enciphered safe is seen only after the password passed.
struct CountCase {
  const char* name;
  Layout layout;
  int nid;
  Part part;
  long count;
  int copies;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class PkiIterationBoundTest : public PkiFormsTest,
                              public ::testing::WithParamInterface<CountCase> {};

TEST_P(PkiIterationBoundTest, RefusedBeforeDeriving) {
  const CountCase& c = GetParam();
  const ByteVector pfx = MakePfx(c.layout, c.nid, c.part, c.count, c.copies);
  ASSERT_FALSE(pfx.empty());
  if (c.part != Part::kKey || c.layout != Layout::kKeyInSafe) {
    ASSERT_EQ(Open(pfx, "wrong"), QENPKI_ERR_CREDENTIAL);
  }
  EXPECT_EQ(Open(pfx, kPassword), QENPKI_ERR_CREDENTIAL);
}

constexpr Layout kApart = Layout::kKeyApart;
constexpr Layout kInSafe = Layout::kKeyInSafe;

INSTANTIATE_TEST_SUITE_P(
    Counts, PkiIterationBoundTest,
    ::testing::Values(CountCase{"mac", kApart, kPbes2, Part::kMac, kHugeCount, 1},
                      CountCase{"cert_safe_pbes2", kApart, kPbes2, Part::kCertSafe, kHugeCount, 1},
                      CountCase{"cert_safe_pbes1", kApart, kPbes1, Part::kCertSafe, kHugeCount, 1},
                      CountCase{"key_pbes2", kApart, kPbes2, Part::kKey, kHugeCount, 1},
                      CountCase{"key_pbes1", kApart, kPbes1, Part::kKey, kHugeCount, 1},
                      CountCase{"key_in_safe_pbes2", kInSafe, kPbes2, Part::kKey, kHugeCount, 1},
                      CountCase{"key_in_safe_pbes1", kInSafe, kPbes1, Part::kKey, kHugeCount, 1},
                      // N * r * p = 2^14 * 8 * 1024: 134 million.
                      CountCase{"key_scrypt", kApart, kScrypt, Part::kKey, 1024, 1},
                      // Each within the bound, together over the total.
                      CountCase{"six_safes_at_the_bound", kApart, kPbes2, Part::kCertSafe,
                                QENPKI_MAX_PFX_ITERATIONS, 6}),
    [](const auto& p) { return std::string(p.param.name); });

// The same files at ordinary counts open, in every layout and scheme.
using PkiOrdinaryCountTest = PkiFormsTest;

TEST_F(PkiOrdinaryCountTest, OpensInEveryLayout) {
  for (Layout layout : {kApart, kInSafe}) {
    for (int nid : {kPbes2, kPbes1, kScrypt}) {
      SCOPED_TRACE(std::string(layout == kApart ? "key apart" : "key in safe") + ", " +
                   OBJ_nid2sn(nid));
      const ByteVector pfx = MakePfx(layout, nid, Part::kNone, 0);
      ASSERT_FALSE(pfx.empty());
      EXPECT_EQ(Open(pfx, kPassword), QENPKI_OK);
      EXPECT_EQ(Open(pfx, "wrong"), QENPKI_ERR_PASSWORD);
    }
  }
}

}  // namespace
