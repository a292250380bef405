// PFX signing, certificates and signature checks through sealcore's exports
// and the real PKI library, on credentials that OpenSSL made; OpenSSL
// checks the signatures independently (pki_oracle.h).
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "device_fixture.h"
#include "pki_oracle.h"
#include "qenpki.h"
#include "sealcore.h"
#include "test_support/device_fixtures.h"

namespace {

using test_support::DeviceFixturePath;

// Runs each OpenSSL-made credential through the three exports: QENPfxSignature signs,
// QENGetPubCert hands out the leaf certificate and QENVerifySignData checks a signature against
// it. pki_oracle both verifies sealcore's signatures and makes signatures that sealcore must
// accept. PkiTest's SetUp loads the case's PFX and builds credential_ around it, so credential_
// points into pfx_ and both live for the whole test; each test also gets its own work folder for
// the oracle's files. Further tests cover wrong passwords, size queries on the output buffers, the
// legacy file's effect on OpenSSL's default context, and argument checking.
constexpr char kPassword[] = "sealkit-pass";

// Paths are relative to DeviceFixturePath. max_signature is the length QENPfxSignature reports for
// a null buffer, and every signature must fit within it.
struct CredentialCase {
  const char* name;
  const char* pfx;
  const char* leaf;    // the certificate of the PFX's key, DER
  const char* key;     // the PFX's private key, PEM
  bool sm2;            // SM2 with SM3; else SHA-256
  int max_signature;   // the size a signing call asks for
};

// legacy shares rsa's leaf and key, so its only difference is how the PFX is enciphered; chain's
// key is leaf.key.pem, the leaf of its chain.
const CredentialCase kCases[] = {
    {"rsa", "pki/rsa.p12", "pki/rsa.der", "pki/rsa.key.pem", false, 256},
    {"ec", "pki/ec.p12", "pki/ec.der", "pki/ec.key.pem", false, 72},
    {"sm2", "pki/sm2.p12", "pki/sm2.der", "pki/sm2.key.pem", true, 72},
    {"chain", "pki/chain.p12", "pki/leaf.der", "pki/leaf.key.pem", false, 256},
    {"legacy", "pki/legacy.p12", "pki/rsa.der", "pki/rsa.key.pem", false, 256},
};

// The password is not part of the oracle's credential; callers pass it to pki_oracle::Sign
// separately.
pki_oracle::Credential OracleCredential(const CredentialCase& c) {
  return {DeviceFixturePath(c.pfx), DeviceFixturePath(c.leaf), DeviceFixturePath(c.key), c.sm2};
}

// Test names carry the credential's name, not the bytes of the case.
void PrintTo(const CredentialCase& c, std::ostream* os) { *os << c.name; }

class PkiTest : public ::testing::TestWithParam<CredentialCase> {
 protected:
  void SetUp() override {
    // Kept as a member because credential_ holds a pointer into these bytes, so pfx_ must not be
    // reassigned or resized while credential_ is in use.
    pfx_ = ReadBytes(DeviceFixturePath(GetParam().pfx));
    ASSERT_FALSE(pfx_.empty()) << "run the device_credentials fixture first";
    credential_ = {pfx_.data(), static_cast<int>(pfx_.size()), kPassword};
    // A folder per test: ctest runs the cases in parallel.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized names contain '/', which would nest folders:
    // Credentials/PkiTest.SignatureVerifiesHereAndWithOpenSsl/rsa becomes
    // Credentials_PkiTest.SignatureVerifiesHereAndWithOpenSsl_rsa.
    for (char& c : name) c = c == '/' ? '_' : c;
    work_ = DeviceFixturePath("out/" + name);
    ASSERT_TRUE(MakeFolders(work_));
  }

  // Offers 512 bytes, more than any case's max_signature. On a zero result the buffer is cut to
  // the reported length; otherwise it is left empty. The export's code is returned unchanged.
  int Sign(const ByteVector& data, ByteVector* signature) {
    signature->assign(512, 0);
    int length = static_cast<int>(signature->size());
    const int rc =
        QENPfxSignature(QEN_CREDENTIAL_PFX, &credential_, sizeof credential_, data.data(),
                        static_cast<int>(data.size()), signature->data(), &length);
    signature->resize(rc == 0 ? length : 0);
    return rc;
  }

  // Checked with EXPECT rather than ASSERT, so the calling test goes on; the buffer is cut to
  // whatever length the export reports.
  ByteVector Certificate() {
    ByteVector cert(4096);
    int length = static_cast<int>(cert.size());
    EXPECT_EQ(
        QENGetPubCert(QEN_CREDENTIAL_PFX, &credential_, sizeof credential_, cert.data(), &length),
        QENPKI_OK);
    cert.resize(length);
    return cert;
  }

  // Returns the export's raw code, so tests can compare it with each QENPKI_ERR_ value.
  int Verify(const ByteVector& data, const ByteVector& signature, const ByteVector& cert) {
    return QENVerifySignData(data.data(), static_cast<int>(data.size()), signature.data(),
                             static_cast<int>(signature.size()), cert.data(),
                             static_cast<int>(cert.size()));
  }

  // OpenSSL's verdict on |signature| over |data| with the leaf's key: 0
  // when it verifies.
  int OpenSslVerify(const ByteVector& data, const ByteVector& signature) {
    return pki_oracle::Verify(OracleCredential(GetParam()), data, signature, work_);
  }

  ByteVector pfx_;
  QenPfxCredential credential_{};
  std::string work_;
};

// A zero byte and bytes at or above 0x80 in the middle and at the end: the signature must cover
// all 14 bytes, not stop at the zero.
const ByteVector kData = {'s', 'e', 'a', 'l', 'k', 'i', 't', ' ', 'd', 'o', 'c', 0, 0xff, 0x80};

TEST_P(PkiTest, SignatureVerifiesHereAndWithOpenSsl) {
  ByteVector signature;
  ASSERT_EQ(Sign(kData, &signature), QENPKI_OK);
  EXPECT_LE(static_cast<int>(signature.size()), GetParam().max_signature);
  const ByteVector cert = Certificate();
  // The handed-out certificate must be byte for byte the DER leaf that the fixture wrote.
  EXPECT_EQ(cert, ReadBytes(DeviceFixturePath(GetParam().leaf)));
  EXPECT_EQ(Verify(kData, signature, cert), QENPKI_OK);
  EXPECT_EQ(OpenSslVerify(kData, signature), 0);

  ByteVector empty_signature;
  // Empty data must sign and verify as well; the data pointer of an empty vector is passed as it
  // is, with length zero.
  ASSERT_EQ(Sign({}, &empty_signature), QENPKI_OK);
  EXPECT_EQ(Verify({}, empty_signature, cert), QENPKI_OK);
  EXPECT_EQ(OpenSslVerify({}, empty_signature), 0);
}

// On Windows the oracle signs with the PEM key file and ignores kPassword; on POSIX it opens the
// PFX with it.
TEST_P(PkiTest, SignatureMadeByOpenSslVerifies) {
  const ByteVector signature =
      pki_oracle::Sign(OracleCredential(GetParam()), kPassword, kData, work_);
  ASSERT_FALSE(signature.empty());
  EXPECT_EQ(Verify(kData, signature, Certificate()), QENPKI_OK);
}

TEST_P(PkiTest, TamperedDataOrSignatureIsRefused) {
  ByteVector signature;
  ASSERT_EQ(Sign(kData, &signature), QENPKI_OK);
  const ByteVector cert = Certificate();
  // Flips the lowest bit of each data byte in turn, 14 cases, each with a signature that is
  // otherwise correct.
  for (size_t i = 0; i < kData.size(); ++i) {
    ByteVector data = kData;
    data[i] ^= 0x01;
    EXPECT_EQ(Verify(data, signature, cert), QENPKI_ERR_BAD_SIGNATURE) << "data byte " << i;
  }
  // Every seventh byte gets bit 0x10 flipped; for a 256-byte signature that is bytes 0, 7, …, 252,
  // 37 cases. OpenSSL must refuse each one too.
  for (size_t i = 0; i < signature.size(); i += 7) {
    ByteVector bad = signature;
    bad[i] ^= 0x10;
    EXPECT_EQ(Verify(kData, bad, cert), QENPKI_ERR_BAD_SIGNATURE) << "signature byte " << i;
    EXPECT_NE(OpenSslVerify(kData, bad), 0) << "signature byte " << i;
  }
  // Dropping the last byte must give a bad signature, not an argument error.
  ByteVector shorter(signature.begin(), signature.end() - 1);
  EXPECT_EQ(Verify(kData, shorter, cert), QENPKI_ERR_BAD_SIGNATURE);
}

TEST_P(PkiTest, WrongPasswordIsRefused) {
  // A single letter's case wrong, empty, and null must each give QENPKI_ERR_PASSWORD from both
  // exports, not a credential error; only the first 3 data bytes are signed.
  for (const char* password : {"sealkit-pasS", "", static_cast<const char*>(nullptr)}) {
    QenPfxCredential wrong = credential_;
    wrong.password = password;
    unsigned char out[512];
    int length = sizeof out;
    EXPECT_EQ(QENPfxSignature(1, &wrong, sizeof wrong, kData.data(), 3, out, &length),
              QENPKI_ERR_PASSWORD);
    length = sizeof out;
    EXPECT_EQ(QENGetPubCert(1, &wrong, sizeof wrong, out, &length), QENPKI_ERR_PASSWORD);
  }
}

TEST_P(PkiTest, BufferTooSmallThenExact) {
  const ByteVector expected_cert = ReadBytes(DeviceFixturePath(GetParam().leaf));
  ByteVector out(4096, 0xAA);
  // A null buffer asks for the size; a buffer one byte short is refused
  // untouched; the size given then always suffices.
  int length = 123;
  // 123 is an arbitrary start value; the export must overwrite it with the size it needs.
  EXPECT_EQ(QENPfxSignature(1, &credential_, sizeof credential_, kData.data(), 3, nullptr, &length),
            QENPKI_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, GetParam().max_signature);
  // One byte short: refused, with the needed size reported again, and the 0xAA pattern checked
  // below shows nothing was written.
  length = GetParam().max_signature - 1;
  EXPECT_EQ(
      QENPfxSignature(1, &credential_, sizeof credential_, kData.data(), 3, out.data(), &length),
      QENPKI_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, GetParam().max_signature);
  EXPECT_EQ(out, ByteVector(4096, 0xAA));
  // length still holds max_signature from the refused call, so this call gets exactly the size it
  // asked for.
  EXPECT_EQ(
      QENPfxSignature(1, &credential_, sizeof credential_, kData.data(), 3, out.data(), &length),
      QENPKI_OK);
  EXPECT_LE(length, GetParam().max_signature);

  // A zero length with a real buffer works as a size query for the certificate.
  length = 0;
  EXPECT_EQ(QENGetPubCert(1, &credential_, sizeof credential_, out.data(), &length),
            QENPKI_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, static_cast<int>(expected_cert.size()));
  std::fill(out.begin(), out.end(), 0xAA);
  length = static_cast<int>(expected_cert.size()) - 1;
  EXPECT_EQ(QENGetPubCert(1, &credential_, sizeof credential_, out.data(), &length),
            QENPKI_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(out, ByteVector(4096, 0xAA));
  length = static_cast<int>(expected_cert.size());
  ASSERT_EQ(QENGetPubCert(1, &credential_, sizeof credential_, out.data(), &length), QENPKI_OK);
  EXPECT_EQ(ByteVector(out.begin(), out.begin() + length), expected_cert);
  // The byte just after the certificate is still 0xAA: nothing is written past |length|.
  EXPECT_EQ(out[length], 0xAA);
}

// Reading an RC2 PFX must not make RC2 available to the rest of the process.
TEST(PkiLegacy, CallerDefaultContextIsLeftAlone) {
  ByteVector pfx = ReadBytes(DeviceFixturePath("pki/legacy.p12"));
  ASSERT_FALSE(pfx.empty());
  const QenPfxCredential credential = {pfx.data(), static_cast<int>(pfx.size()), kPassword};
  unsigned char cert[4096];
  int length = sizeof cert;
  ASSERT_EQ(QENGetPubCert(1, &credential, sizeof credential, cert, &length), QENPKI_OK);
  // A null library context is the process's default one. RC2 comes only from OpenSSL's legacy
  // provider, so a null result shows the export read the RC2 file without loading that provider
  // there.
  EVP_CIPHER* rc2 = EVP_CIPHER_fetch(nullptr, "RC2-40-CBC", nullptr);
  EXPECT_EQ(rc2, nullptr);
  EVP_CIPHER_free(rc2);
}

// The third argument names each test by its case, for example
// SignatureVerifiesHereAndWithOpenSsl/rsa.
INSTANTIATE_TEST_SUITE_P(Credentials, PkiTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Bad input of every kind: a documented result, never a crash.
TEST(PkiBadInput, EveryFaultHasItsResult) {
  ByteVector pfx = ReadBytes(DeviceFixturePath("pki/rsa.p12"));
  ASSERT_FALSE(pfx.empty());
  const ByteVector cert = ReadBytes(DeviceFixturePath("pki/rsa.der"));
  const int pfx_size = static_cast<int>(pfx.size());
  // Every byte is 0x30, the DER tag of a SEQUENCE, so parsing gets past the first byte before it
  // fails.
  ByteVector garbage(pfx.size(), 0x30);
  unsigned char out[1024];
  int length = sizeof out;
  const unsigned char data[] = "x";

  struct Case {
    const char* what;
    QenPfxCredential credential;
    int size;
    const unsigned char* data;
    int data_length;
    int* out_length;
    int expected;
  };
  // The size argument must equal sizeof(QenPfxCredential) exactly; one short and one over are both
  // argument errors.
  const int size = sizeof(QenPfxCredential);
  const Case cases[] = {
      {"size one short",
       {pfx.data(), pfx_size, kPassword},
       size - 1,
       data,
       1,
       &length,
       QENPKI_ERR_ARGUMENTS},
      {"size one over",
       {pfx.data(), pfx_size, kPassword},
       size + 1,
       data,
       1,
       &length,
       QENPKI_ERR_ARGUMENTS},
      {"null pfx", {nullptr, pfx_size, kPassword}, size, data, 1, &length, QENPKI_ERR_ARGUMENTS},
      {"empty pfx", {pfx.data(), 0, kPassword}, size, data, 1, &length, QENPKI_ERR_ARGUMENTS},
      {"negative pfx length",
       {pfx.data(), -1, kPassword},
       size,
       data,
       1,
       &length,
       QENPKI_ERR_ARGUMENTS},
      {"null data",
       {pfx.data(), pfx_size, kPassword},
       size,
       nullptr,
       1,
       &length,
       QENPKI_ERR_ARGUMENTS},
      {"negative data length",
       {pfx.data(), pfx_size, kPassword},
       size,
       data,
       -1,
       &length,
       QENPKI_ERR_ARGUMENTS},
      {"null length",
       {pfx.data(), pfx_size, kPassword},
       size,
       data,
       1,
       nullptr,
       QENPKI_ERR_ARGUMENTS},
      {"not a PFX",
       {garbage.data(), pfx_size, kPassword},
       size,
       data,
       1,
       &length,
       QENPKI_ERR_CREDENTIAL},
      {"truncated PFX",
       {pfx.data(), pfx_size / 2, kPassword},
       size,
       data,
       1,
       &length,
       QENPKI_ERR_CREDENTIAL},
      {"certificate, not a PFX",
       {cert.data(), static_cast<int>(cert.size()), kPassword},
       size,
       data,
       1,
       &length,
       QENPKI_ERR_CREDENTIAL},
  };
  // length is reset each time, because a refused call may report a needed size into it.
  for (const Case& c : cases) {
    length = sizeof out;
    EXPECT_EQ(QENPfxSignature(1, &c.credential, c.size, c.data, c.data_length, out, c.out_length),
              c.expected)
        << c.what;
  }
  EXPECT_EQ(QENPfxSignature(1, nullptr, size, data, 1, out, &length), QENPKI_ERR_ARGUMENTS);
  EXPECT_EQ(QENGetPubCert(1, nullptr, size, out, &length), QENPKI_ERR_ARGUMENTS);
  QenPfxCredential good = {pfx.data(), pfx_size, kPassword};
  EXPECT_EQ(QENGetPubCert(1, &good, size, out, nullptr), QENPKI_ERR_ARGUMENTS);
  // A negative buffer length is an argument error, not a size query.
  length = -1;
  EXPECT_EQ(QENGetPubCert(1, &good, size, out, &length), QENPKI_ERR_ARGUMENTS);

  // Verification: arguments, then the certificate, then the signature.
  const unsigned char sig[256] = {1};
  // The certificate plus one trailing zero byte: the certificate must fill exactly the length
  // given.
  ByteVector padded = cert;
  padded.push_back(0);
  struct VerifyCase {
    const char* what;
    const unsigned char* data;
    int data_length;
    const unsigned char* signature;
    int signature_length;
    const unsigned char* certificate;
    int certificate_length;
    int expected;
  };
  const int cert_size = static_cast<int>(cert.size());
  // Argument errors come first even when the certificate is sound; a sound certificate with a
  // mismatched signature gives QENPKI_ERR_BAD_SIGNATURE rather than a parse error.
  const VerifyCase verify_cases[] = {
      {"null data", nullptr, 1, sig, 256, cert.data(), cert_size, QENPKI_ERR_ARGUMENTS},
      {"negative data length", data, -1, sig, 256, cert.data(), cert_size, QENPKI_ERR_ARGUMENTS},
      {"null signature", data, 1, nullptr, 256, cert.data(), cert_size, QENPKI_ERR_ARGUMENTS},
      {"empty signature", data, 1, sig, 0, cert.data(), cert_size, QENPKI_ERR_ARGUMENTS},
      {"null certificate", data, 1, sig, 256, nullptr, cert_size, QENPKI_ERR_ARGUMENTS},
      {"negative certificate length", data, 1, sig, 256, cert.data(), -5, QENPKI_ERR_ARGUMENTS},
      {"truncated certificate", data, 1, sig, 256, cert.data(), cert_size - 1,
       QENPKI_ERR_CERTIFICATE},
      {"byte after certificate", data, 1, sig, 256, padded.data(), cert_size + 1,
       QENPKI_ERR_CERTIFICATE},
      {"PFX as certificate", data, 1, sig, 256, pfx.data(), pfx_size, QENPKI_ERR_CERTIFICATE},
      {"wrong signature", data, 1, sig, 256, cert.data(), cert_size, QENPKI_ERR_BAD_SIGNATURE},
      {"signature too long", data, 1, sig, 255, cert.data(), cert_size, QENPKI_ERR_BAD_SIGNATURE},
  };
  for (const VerifyCase& c : verify_cases) {
    EXPECT_EQ(QENVerifySignData(c.data, c.data_length, c.signature, c.signature_length,
                                c.certificate, c.certificate_length),
              c.expected)
        << c.what;
  }
}

}  // namespace
