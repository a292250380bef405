// The key-device exports over the real key library and SoftHSM2 tokens made
// by make_tokens.sh. Most cases reach the tokens through p11-kit's proxy, as a
// signer's USB key would be reached; the token-choice cases name SoftHSM2's
// module directly, so that no other token on the machine can interfere.
#include <gtest/gtest.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "device_fixture.h"
#include "device_shell.h"
#include "sealcore.h"
#include "test_support/device_fixtures.h"
#include "test_support/hex.h"

namespace {

// The two device-family names. A handle opened under one name is refused under the other, though
// signing works under either name (see WholeCallingOrder).
constexpr char kKey[] = "HAITAIUKEY";
constexpr char kKeyT[] = "HAITAIUKEYT";
// The fixture tokens' PIN. Calls pass its length, 6, explicitly, and a shorter length is checked
// as a different PIN.
constexpr char kPin[] = "123456";
// Every export returns a PKCS#11 CK_RV, so success is CKR_OK and each failure is compared with a
// CKR_* constant.
constexpr int kOk = CKR_OK;

using test_support::DeviceFixturePath;
using test_support::RandomBytes;

// Points the key library (and SoftHSM2, and p11-kit) at the fixture's files
// only: a token store, a token label, and a home without user settings.
void UseTokens(const char* store, const char* label, const char* module) {
  const std::string home = DeviceFixturePath("home");
  // A fatal assertion here only returns from UseTokens, not from the calling test, which then goes
  // on with whatever environment was already set.
  ASSERT_EQ(RunShell("mkdir -p " + home), 0);
  // The process environment is shared by all tests, so each call sets or unsets every variable
  // itself, with overwrite on, instead of relying on a previous test's values.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  // Each store ("tokens", "select", "empty") has its own SoftHSM2 configuration next to it in the
  // fixture directory, so the store name picks the set of tokens.
  setenv("SOFTHSM2_CONF", DeviceFixturePath(std::string(store) + ".conf").c_str(), 1);
  // A null label removes the variable, which makes the library choose a token on its own (see
  // WithoutALabelTheTokenWithACertificate).
  if (label != nullptr) {
    setenv("SEALKIT_PKCS11_TOKEN", label, 1);
  } else {
    unsetenv("SEALKIT_PKCS11_TOKEN");
  }
  // A null module removes the variable, so the library falls back to whatever module it loads by
  // default.
  if (module != nullptr) {
    setenv("SEALKIT_PKCS11_MODULE", module, 1);
  } else {
    unsetenv("SEALKIT_PKCS11_MODULE");
  }
}

ByteVector Certificate(const char* device, int handle, int* rc) {
  // If the call fails, the result is an empty vector, so a comparison with the expected
  // certificate fails visibly instead of comparing buffer garbage.
  ByteVector cert(4096);
  // The length is in/out: the buffer's capacity goes in, and the number of bytes written comes out
  // on success.
  int length = static_cast<int>(cert.size());
  *rc = QENUkeyGetPubCert(device, handle, cert.data(), &length);
  cert.resize(*rc == kOk ? length : 0);
  return cert;
}

ByteVector ReadSignInfo(const char* device, int handle, int* rc) {
  // 70000 bytes is more than the 65536 that WriteSignInfo accepts at most, so any stored object
  // fits in one read.
  ByteVector data(70000);
  int length = static_cast<int>(data.size());
  *rc = QENUkeyReadSignInfo(device, handle, data.data(), &length);
  data.resize(*rc == kOk ? length : 0);
  return data;
}

int WriteSignInfo(const char* device, int handle, const ByteVector& data) {
  return QENUkeyWriteSignInfo(device, handle, data.data(), static_cast<int>(data.size()));
}

ByteVector SignOnKey(const char* device, const ByteVector& data, int* rc) {
  // Large enough for both expected signature sizes: 256 bytes for the RSA token and 64 bytes (r ||
  // s) for the EC token.
  ByteVector signature(1024);
  int length = static_cast<int>(signature.size());
  *rc = QENUkeySignature(device, data.data(), static_cast<int>(data.size()), signature.data(),
                         &length);
  signature.resize(*rc == kOk ? length : 0);
  return signature;
}

// OpenSSL's verdict on a token signature: RSA PKCS#1 v1.5 as it is, ECDSA
// given as r || s and turned into DER first.
bool OpenSslVerifies(const ByteVector& cert_der, const ByteVector& data,
                     const ByteVector& signature) {
  const unsigned char* p = cert_der.data();
  // d2i_X509 moves the pointer it is given, so a local copy is passed instead of the vector's data
  // pointer.
  X509* cert = d2i_X509(nullptr, &p, static_cast<long>(cert_der.size()));
  if (cert == nullptr) return false;
  // get0 means the certificate owns the key, so only the certificate is freed below.
  EVP_PKEY* key = X509_get0_pubkey(cert);
  ByteVector der = signature;
  if (EVP_PKEY_is_a(key, "EC")) {
    // The two halves are r and s. A 64-byte signature gives half = 32, so bytes 0–31 become r and
    // bytes 32–63 become s.
    const size_t half = signature.size() / 2;
    ECDSA_SIG* sig = ECDSA_SIG_new();
    // set0 hands both BIGNUMs over to sig, so ECDSA_SIG_free releases them too.
    ECDSA_SIG_set0(sig, BN_bin2bn(signature.data(), static_cast<int>(half), nullptr),
                   BN_bin2bn(signature.data() + half, static_cast<int>(half), nullptr));
    unsigned char* out = nullptr;
    // With a null output pointer, i2d allocates the DER buffer itself; that buffer is released
    // with OPENSSL_free once it has been copied.
    const int n = i2d_ECDSA_SIG(sig, &out);
    der.assign(out, out + n);
    OPENSSL_free(out);
    ECDSA_SIG_free(sig);
  }
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // EVP_DigestVerify hashes the raw data with SHA-256 itself. The check therefore passes only if
  // the token signed a SHA-256 digest of exactly these bytes.
  const bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                  EVP_DigestVerify(ctx, der.data(), der.size(), data.data(), data.size()) == 1;
  EVP_MD_CTX_free(ctx);
  X509_free(cert);
  return ok;
}

// The bytes of a real signature sample, as sealcore writes one.
ByteVector SampleBytes() {
  // calloc zeroes the record, so the strings end with zeros and every unused field is zero before
  // QENCreateSIGN reads it.
  SignInfoRecord* record = static_cast<SignInfoRecord*>(calloc(1, sizeof(SignInfoRecord)));
  std::strcpy(record->UserName, "Li Lei");
  std::strcpy(record->PIN, "654321");
  // The cast to uint8_t wraps the value; for example, i = 40 gives 280, stored as 24.
  for (int i = 0; i < 3000; ++i) record->Image[i] = static_cast<uint8_t>(i * 7);
  record->ImageLength = 3000;
  record->CertType = 1;
  ByteVector sample(32768);
  int length = static_cast<int>(sample.size());
  const int rc = QENCreateSIGN(record, sample.data(), &length);
  free(record);
  // An empty result means QENCreateSIGN failed; the calling test stops on it with
  // ASSERT_FALSE(sample.empty()).
  sample.resize(rc == 0 ? length : 0);
  return sample;
}

// The token's serial number as OpenSC's pkcs11-tool lists it.
std::string SerialFromPkcs11Tool(const std::string& label) {
  // awk remembers the last token label it has seen and prints the serial number's last field only
  // under the matching label.
  return FirstLine(std::string("pkcs11-tool --module ") + test_support::Pkcs11ToolModule() +
                   " -L 2>/dev/null | awk '/token label/ {l = $NF} /serial num/ {if (l == \"" +
                   label + "\") print $NF}'");
}

// One case per device family and key type, so all four combinations run the same calling order.
struct TokenCase {
  const char* device;
  const char* label;
  const char* cert;  // the certificate imported with the key, DER
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.device << " " << c.label; }

class UkeyCallingOrderTest : public ::testing::TestWithParam<TokenCase> {
 protected:
  void SetUp() override { UseTokens("tokens", GetParam().label, test_support::Pkcs11DefaultOrTestModule()); }
};

TEST_P(UkeyCallingOrderTest, WholeCallingOrder) {
  const char* device = GetParam().device;
  // The other family's name, used to sign through a name the handle was not opened under and to
  // show that the handle is refused there.
  const char* other = device == std::string(kKey) ? kKeyT : kKey;
  int rc = 0;
  // The presence check always uses kKey, even in the KeyT cases.
  EXPECT_EQ(QENUkeyCheckEKeyExist(kKey), kOk);

  int handle = 0;
  ASSERT_EQ(QENUkeyConnect(device, &handle), kOk);
  EXPECT_GT(handle, 0);
  // Reading before the PIN is refused as not logged in. rc stands in as the length variable here
  // because its value does not matter.
  EXPECT_EQ(QENUkeyReadSignInfo(device, handle, nullptr, &rc),
            static_cast<int>(CKR_USER_NOT_LOGGED_IN));
  EXPECT_EQ(QENUkeyVerifyPin(device, handle, "000000", 6), static_cast<int>(CKR_PIN_INCORRECT));
  // The right digits with length 5 check "12345", so the given length decides which PIN is tried,
  // not a terminating zero.
  EXPECT_EQ(QENUkeyVerifyPin(device, handle, kPin, 5), static_cast<int>(CKR_PIN_INCORRECT));
  ASSERT_EQ(QENUkeyVerifyPin(device, handle, kPin, 6), kOk);

  const ByteVector cert = Certificate(device, handle, &rc);
  ASSERT_EQ(rc, kOk);
  EXPECT_EQ(cert, ReadBytes(DeviceFixturePath(GetParam().cert)));

  // 17 bytes leave room for a 16-character serial plus its zero byte. The returned length counts
  // the characters without the zero (see the check that follows).
  char serial[17] = {};
  int serial_length = sizeof serial;
  ASSERT_EQ(QENUkeyGetSerialNumber(device, handle, serial, &serial_length), kOk);
  EXPECT_EQ(std::string(serial), SerialFromPkcs11Tool(GetParam().label));
  EXPECT_EQ(serial_length, static_cast<int>(std::strlen(serial)));

  // Sign info: a real sample's bytes, then 16 KiB that replace them.
  QENUkeyDeleteSignInfo(device, handle);
  ReadSignInfo(device, handle, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_OBJECT_HANDLE_INVALID));
  const ByteVector sample = SampleBytes();
  ASSERT_FALSE(sample.empty());
  ASSERT_EQ(WriteSignInfo(device, handle, sample), kOk);
  EXPECT_EQ(ReadSignInfo(device, handle, &rc), sample);
  const ByteVector big = RandomBytes(16 * 1024, 1);
  ASSERT_EQ(WriteSignInfo(device, handle, big), kOk);
  EXPECT_EQ(ReadSignInfo(device, handle, &rc), big);
  // One byte short of what is stored: the call fails with the needed length written back (16383
  // in, 16384 out) and leaves the buffer untouched, all 0xAA. The same length variable then works
  // on the retry.
  int length = static_cast<int>(big.size()) - 1;
  ByteVector out(big.size(), 0xAA);
  EXPECT_EQ(QENUkeyReadSignInfo(device, handle, out.data(), &length),
            static_cast<int>(CKR_BUFFER_TOO_SMALL));
  EXPECT_EQ(length, static_cast<int>(big.size()));
  EXPECT_EQ(out, ByteVector(big.size(), 0xAA));
  EXPECT_EQ(QENUkeyReadSignInfo(device, handle, out.data(), &length), kOk);
  EXPECT_EQ(out, big);
  EXPECT_EQ(QENUkeyDeleteSignInfo(device, handle), kOk);
  ReadSignInfo(device, handle, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_OBJECT_HANDLE_INVALID));
  // A second delete finds nothing and reports the missing object instead of succeeding.
  EXPECT_EQ(QENUkeyDeleteSignInfo(device, handle), static_cast<int>(CKR_OBJECT_HANDLE_INVALID));

  // Signing, with either name, checked by OpenSSL against the certificate.
  const ByteVector data = RandomBytes(1000, 2);
  // Both names sign with the key of the session that device opened and logged in, and the result
  // must check out against that certificate.
  for (const char* name : {device, other}) {
    const ByteVector signature = SignOnKey(name, data, &rc);
    ASSERT_EQ(rc, kOk);
    EXPECT_TRUE(OpenSslVerifies(cert, data, signature));
    ByteVector tampered = data;
    // Flipping one bit of byte 10 must make verification fail, which shows the check really
    // depends on the data.
    tampered[10] ^= 1;
    EXPECT_FALSE(OpenSslVerifies(cert, tampered, signature));
  }
  // A length of 0 with a null output asks for the size. The call fails with BUFFER_TOO_SMALL and
  // reports the needed length: 256 for RSA or 64 for EC.
  length = 0;
  EXPECT_EQ(QENUkeySignature(device, data.data(), 10, nullptr, &length),
            static_cast<int>(CKR_BUFFER_TOO_SMALL));
  EXPECT_TRUE(length == 256 || length == 64) << length;

  // The handle belongs to its family, and to nobody once disconnected.
  EXPECT_EQ(QENUkeyGetSerialNumber(other, handle, serial, &serial_length),
            static_cast<int>(CKR_SESSION_HANDLE_INVALID));
  EXPECT_EQ(QENUkeyDisconnect(other, handle), static_cast<int>(CKR_SESSION_HANDLE_INVALID));
  ASSERT_EQ(QENUkeyDisconnect(device, handle), kOk);
  EXPECT_EQ(QENUkeyDisconnect(device, handle), static_cast<int>(CKR_SESSION_HANDLE_INVALID));
  Certificate(device, handle, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_SESSION_HANDLE_INVALID));
  EXPECT_EQ(QENUkeyVerifyPin(device, handle, kPin, 6),
            static_cast<int>(CKR_SESSION_HANDLE_INVALID));
  // Signing takes no handle, so after the disconnect it reports that nobody is logged in, not that
  // the handle is invalid.
  SignOnKey(device, data, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_USER_NOT_LOGGED_IN));
}

INSTANTIATE_TEST_SUITE_P(Tokens, UkeyCallingOrderTest,
                         ::testing::Values(TokenCase{kKey, "sealkit-rsa", "pki/rsa.der"},
                                           TokenCase{kKeyT, "sealkit-rsa", "pki/rsa.der"},
                                           TokenCase{kKey, "sealkit-ec", "pki/ec.der"},
                                           TokenCase{kKeyT, "sealkit-ec", "pki/ec.der"}),
                         [](const auto& p) {
                           // Adding 8 skips the "sealkit-" prefix, giving test names such as
                           // HAITAIUKEY_rsa.
                           return std::string(p.param.device) + "_" +
                                  (p.param.label + 8);  // "rsa", "ec"
                         });

class UkeyTest : public ::testing::Test {
 protected:
  void SetUp() override { UseTokens("tokens", "sealkit-rsa", test_support::Pkcs11DefaultOrTestModule()); }
};

// Both connections reach the same token, so one token-wide login is shared, yet the library tracks
// separately which handle has shown the PIN.
TEST_F(UkeyTest, EveryConnectionChecksThePinItself) {
  int a = 0, b = 0, rc = 0;
  ASSERT_EQ(QENUkeyConnect(kKey, &a), kOk);
  ASSERT_EQ(QENUkeyConnect(kKeyT, &b), kOk);
  ASSERT_EQ(QENUkeyVerifyPin(kKey, a, kPin, 6), kOk);
  ASSERT_EQ(WriteSignInfo(kKey, a, {1, 2, 3}), kOk);
  // The token is logged in, but b has not shown the PIN.
  ReadSignInfo(kKeyT, b, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_USER_NOT_LOGGED_IN));
  // A wrong PIN on b is checked for real, and logs the token out for a too.
  EXPECT_EQ(QENUkeyVerifyPin(kKeyT, b, "999999", 6), static_cast<int>(CKR_PIN_INCORRECT));
  ReadSignInfo(kKey, a, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_USER_NOT_LOGGED_IN));
  // The right PIN on b logs b in; a stays out until it shows the PIN again.
  ASSERT_EQ(QENUkeyVerifyPin(kKeyT, b, kPin, 6), kOk);
  EXPECT_EQ(ReadSignInfo(kKeyT, b, &rc), ByteVector({1, 2, 3}));
  ReadSignInfo(kKey, a, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_USER_NOT_LOGGED_IN));
  ASSERT_EQ(QENUkeyVerifyPin(kKey, a, kPin, 6), kOk);
  EXPECT_EQ(ReadSignInfo(kKey, a, &rc), ByteVector({1, 2, 3}));
  EXPECT_EQ(QENUkeyDeleteSignInfo(kKey, a), kOk);
  // Signing follows the latest login; with its connection gone, the other.
  EXPECT_EQ(QENUkeyDisconnect(kKey, a), kOk);
  // a is gone, but b's login still stands, so signing succeeds; once b is also gone, signing has
  // no login to use.
  SignOnKey(kKey, {1}, &rc);
  EXPECT_EQ(rc, kOk);
  EXPECT_EQ(QENUkeyDisconnect(kKeyT, b), kOk);
  SignOnKey(kKey, {1}, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_USER_NOT_LOGGED_IN));
}

TEST_F(UkeyTest, FailedWriteLeavesTheObjectAsItWas) {
  int handle = 0, rc = 0;
  ASSERT_EQ(QENUkeyConnect(kKey, &handle), kOk);
  ASSERT_EQ(QENUkeyVerifyPin(kKey, handle, kPin, 6), kOk);
  const ByteVector before = RandomBytes(5000, 3);
  ASSERT_EQ(WriteSignInfo(kKey, handle, before), kOk);

  // One byte over the 65536 accepted below; it is rejected before anything on the token changes.
  const ByteVector too_big(65537, 0x5A);
  EXPECT_EQ(WriteSignInfo(kKey, handle, too_big), static_cast<int>(CKR_DATA_LEN_RANGE));
  // A null buffer with a non-zero length and a negative length are both refused, and the stored
  // object stays as written.
  EXPECT_EQ(QENUkeyWriteSignInfo(kKey, handle, nullptr, 10), static_cast<int>(CKR_ARGUMENTS_BAD));
  EXPECT_EQ(QENUkeyWriteSignInfo(kKey, handle, before.data(), -1),
            static_cast<int>(CKR_ARGUMENTS_BAD));
  EXPECT_EQ(ReadSignInfo(kKey, handle, &rc), before);

  const ByteVector largest(65536, 0x33);
  ASSERT_EQ(WriteSignInfo(kKey, handle, largest), kOk);
  EXPECT_EQ(ReadSignInfo(kKey, handle, &rc), largest);
  // An empty write stores a zero-length object. Reading it gives CKR_OK with no bytes, unlike a
  // missing object, which gives CKR_OBJECT_HANDLE_INVALID.
  ASSERT_EQ(WriteSignInfo(kKey, handle, {}), kOk);
  EXPECT_EQ(ReadSignInfo(kKey, handle, &rc), ByteVector());
  EXPECT_EQ(rc, kOk);
  EXPECT_EQ(QENUkeyDeleteSignInfo(kKey, handle), kOk);
  EXPECT_EQ(QENUkeyDisconnect(kKey, handle), kOk);
}

// Data objects that carry the sign info's label without being the library's:
// what another program, or anyone without the PIN, can put on a token.
struct PlantedCase {
  // The case's name, also used as the test name's suffix.
  const char* what;
  const char* options;  // pkcs11-tool's options that make the object
  const char* listed;   // the object as SignInfoLabelled shows it
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.what; }

constexpr char kSignInfoLabel[] = "sealkit sign info 1";
// How the library's own object is listed: application "sealkit" and the private flag.
constexpr char kOurs[] = "sealkit|private";

// pkcs11-tool on the RSA token, SoftHSM2's module named directly.
std::string TokenTool(const std::string& options) {
  return std::string("pkcs11-tool --module ") + test_support::Pkcs11ToolModule() +
         " --token-label sealkit-rsa " + options;
}

// The data objects labelled as the sign info, as pkcs11-tool lists them
// after a login: "APPLICATION|private" or "APPLICATION|public", sorted.
std::vector<std::string> SignInfoLabelled() {
  // awk splits on single quotes, so $2 is the quoted text. The label and application are reset at
  // each object and printed when its flags line arrives.
  std::vector<std::string> objects = OutputLines(
      TokenTool(std::string("--login --pin ") + kPin + " --list-objects --type data 2>/dev/null") +
      " | awk -F\"'\" '/^Data object/ {l = \"\"; a = \"\"} /^  label:/ {l = $2}"
      " /^  application:/ {a = $2} /^  flags:/ {if (l == \"" +
      kSignInfoLabel + "\") print a \"|\" ($0 ~ /private/ ? \"private\" : \"public\")}'");
  std::sort(objects.begin(), objects.end());
  return objects;
}

class UkeyPlantedObjectTest : public ::testing::TestWithParam<PlantedCase> {
 protected:
  void SetUp() override {
    UseTokens("tokens", "sealkit-rsa", test_support::Pkcs11DefaultOrTestModule());
    RemoveLabelled();
  }
  void TearDown() override { RemoveLabelled(); }

  // Every object with the label, the library's own included.
  static void RemoveLabelled() {
    const std::string remove =
        TokenTool(std::string("--login --pin ") + kPin + " --delete-object --type data --label '" +
                  kSignInfoLabel + "'");
    // One deletion per run of the tool; repeats until the tool fails because nothing is left,
    // capped at 16 rounds.
    for (int i = 0; i < 16 && RunShell(remove) == 0; ++i) {
    }
  }

  // Done while the library has no connection, so that it starts SoftHSM2
  // afresh and reads the token store as pkcs11-tool left it.
  void Plant() {
    const std::string file = DeviceFixturePath("planted.bin");
    WriteBytes(file, kPlantedBytes);
    ASSERT_EQ(RunShell(TokenTool("--write-object " + file + " --type data --label '" +
                                 kSignInfoLabel + "' " + GetParam().options)),
              0);
  }

  static int Open(int* handle) {
    const int rc = QENUkeyConnect(kKey, handle);
    // Connects, then logs in. If the connection fails, its code is returned and no PIN is tried.
    return rc != kOk ? rc : QENUkeyVerifyPin(kKey, *handle, kPin, 6);
  }

  // The bytes of every planted object; they differ from anything the tests write through the
  // library.
  const ByteVector kPlantedBytes = {'p', 'l', 'a', 'n', 't', 'e', 'd'};
};

TEST_P(UkeyPlantedObjectTest, IsNeitherReadNorReplacedNorDeleted) {
  const std::string planted = GetParam().listed;
  // Planted while no connection is open, as Plant needs, so the library reads the token with the
  // planted object on it.
  ASSERT_NO_FATAL_FAILURE(Plant());
  int handle = 0, rc = 0;
  ASSERT_EQ(Open(&handle), kOk);
  // Alone it is no sample.
  ReadSignInfo(kKey, handle, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_OBJECT_HANDLE_INVALID));
  EXPECT_EQ(QENUkeyDeleteSignInfo(kKey, handle), static_cast<int>(CKR_OBJECT_HANDLE_INVALID));

  // Made before the real one: the real one is read, and replaced alone.
  const ByteVector first = SampleBytes();
  const ByteVector second = RandomBytes(300, 6);
  ASSERT_EQ(WriteSignInfo(kKey, handle, first), kOk);
  EXPECT_EQ(ReadSignInfo(kKey, handle, &rc), first);
  ASSERT_EQ(WriteSignInfo(kKey, handle, second), kOk);
  EXPECT_EQ(ReadSignInfo(kKey, handle, &rc), second);
  ASSERT_EQ(QENUkeyDisconnect(kKey, handle), kOk);
  // After two writes, the token holds exactly the planted object and one object of the library's
  // own, so each write replaced only the library's object.
  std::vector<std::string> expected = {planted, kOurs};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(SignInfoLabelled(), expected);

  // Made after it as well: still the real one, and deleted alone.
  ASSERT_NO_FATAL_FAILURE(Plant());
  ASSERT_EQ(Open(&handle), kOk);
  EXPECT_EQ(ReadSignInfo(kKey, handle, &rc), second);
  EXPECT_EQ(QENUkeyDeleteSignInfo(kKey, handle), kOk);
  ReadSignInfo(kKey, handle, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_OBJECT_HANDLE_INVALID));
  ASSERT_EQ(QENUkeyDisconnect(kKey, handle), kOk);
  // The delete removed only the library's object, leaving both planted ones, one from each Plant
  // call.
  EXPECT_EQ(SignInfoLabelled(), std::vector<std::string>({planted, planted}));
}

INSTANTIATE_TEST_SUITE_P(
    Objects, UkeyPlantedObjectTest,
    ::testing::Values(
        PlantedCase{"public", "", "|public"},
        PlantedCase{"public_with_our_application", "--application-label sealkit", "sealkit|public"},
        PlantedCase{"private_without_application", "--login --pin 123456 --private", "|private"}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(UkeyTest, BadInputGetsAResultNotACrash) {
  int handle = 0;
  ASSERT_EQ(QENUkeyConnect(kKey, &handle), kOk);
  ASSERT_EQ(QENUkeyVerifyPin(kKey, handle, kPin, 6), kOk);
  unsigned char buffer[64];
  char text[64];
  int length = sizeof buffer;
  int negative = -1;
  const int bad = static_cast<int>(CKR_ARGUMENTS_BAD);
  const int unknown = static_cast<int>(CKR_SESSION_HANDLE_INVALID);
  struct Case {
    const char* what;
    int rc;
    int expected;
  };
  // Each call runs while the array is built, in order, before any result is checked. length still
  // holds 64 at the last entry, and that buffer is expected to be too small for the certificate.
  const Case cases[] = {
      {"connect, null handle", QENUkeyConnect(kKey, nullptr), bad},
      {"PIN null", QENUkeyVerifyPin(kKey, handle, nullptr, 6), bad},
      {"PIN length negative", QENUkeyVerifyPin(kKey, handle, kPin, -6), bad},
      {"certificate, null length", QENUkeyGetPubCert(kKey, handle, buffer, nullptr), bad},
      {"certificate, negative length", QENUkeyGetPubCert(kKey, handle, buffer, &negative), bad},
      {"read, null length", QENUkeyReadSignInfo(kKey, handle, buffer, nullptr), bad},
      {"serial, null length", QENUkeyGetSerialNumber(kKey, handle, text, nullptr), bad},
      {"sign, null data", QENUkeySignature(kKey, nullptr, 5, buffer, &length), bad},
      {"sign, negative length", QENUkeySignature(kKey, buffer, -5, buffer, &length), bad},
      {"sign, null length", QENUkeySignature(kKey, buffer, 5, buffer, nullptr), bad},
      {"PIN, unknown handle", QENUkeyVerifyPin(kKey, 0x7777, kPin, 6), unknown},
      {"certificate, unknown handle", QENUkeyGetPubCert(kKey, 0, buffer, &length), unknown},
      {"read, unknown handle", QENUkeyReadSignInfo(kKey, -4, buffer, &length), unknown},
      {"write, unknown handle", QENUkeyWriteSignInfo(kKey, 99, buffer, 1), unknown},
      {"delete, unknown handle", QENUkeyDeleteSignInfo(kKey, 98), unknown},
      {"serial, unknown handle", QENUkeyGetSerialNumber(kKey, 97, text, &length), unknown},
      {"disconnect, unknown handle", QENUkeyDisconnect(kKey, 96), unknown},
      {"other family", QENUkeyGetPubCert(kKeyT, handle, buffer, &length), unknown},
      {"certificate, buffer too small", QENUkeyGetPubCert(kKey, handle, buffer, &length),
       static_cast<int>(CKR_BUFFER_TOO_SMALL)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rc, c.expected) << c.what;
  // The serial number needs room for its zero byte.
  char serial[32];
  int serial_length = sizeof serial;
  ASSERT_EQ(QENUkeyGetSerialNumber(kKey, handle, serial, &serial_length), kOk);
  // Passing exactly the string length leaves no room for the zero byte; the needed length comes
  // back one larger, for example 16 characters giving 17.
  int short_length = serial_length;
  EXPECT_EQ(QENUkeyGetSerialNumber(kKey, handle, serial, &short_length),
            static_cast<int>(CKR_BUFFER_TOO_SMALL));
  EXPECT_EQ(short_length, serial_length + 1);
  EXPECT_EQ(QENUkeyDisconnect(kKey, handle), kOk);
}

TEST_F(UkeyTest, TwoThreadsEachWithItsOwnConnection) {
  const ByteVector expected = ReadBytes(DeviceFixturePath("pki/rsa.der"));
  // Each thread has its own connection and failure counter, so the only data they share is the
  // expected certificate, which they only read.
  auto worker = [&](const char* device, int* failures) {
    int handle = 0, rc = 0;
    if (QENUkeyConnect(device, &handle) != kOk ||
        QENUkeyVerifyPin(device, handle, kPin, 6) != kOk) {
      ++*failures;
      return;
    }
    for (int i = 0; i < 20; ++i) {
      if (Certificate(device, handle, &rc) != expected) ++*failures;
      char serial[32];
      int length = sizeof serial;
      if (QENUkeyGetSerialNumber(device, handle, serial, &length) != kOk) ++*failures;
      // The seed is the round number, so both threads sign the same data in the same round.
      const ByteVector data = RandomBytes(64, i);
      const ByteVector signature = SignOnKey(device, data, &rc);
      if (rc != kOk || !OpenSslVerifies(expected, data, signature)) ++*failures;
    }
    if (QENUkeyDisconnect(device, handle) != kOk) ++*failures;
  };
  int failures_a = 0, failures_b = 0;
  // The two families open separate sessions on the same token and use them at the same time.
  std::thread a(worker, kKey, &failures_a);
  std::thread b(worker, kKeyT, &failures_b);
  a.join();
  b.join();
  EXPECT_EQ(failures_a, 0);
  EXPECT_EQ(failures_b, 0);
}

// Which token is used: SoftHSM2's module named directly.
TEST(UkeyTokenChoice, WithoutALabelTheTokenWithACertificate) {
  // The "select" store has more than one token; with no label, the library must pick the one that
  // holds a certificate, here the RSA one.
  UseTokens("select", nullptr, test_support::Pkcs11TestModule());
  EXPECT_EQ(QENUkeyCheckEKeyExist(kKey), kOk);
  int handle = 0, rc = 0;
  ASSERT_EQ(QENUkeyConnect(kKey, &handle), kOk);
  EXPECT_EQ(Certificate(kKey, handle, &rc), ReadBytes(DeviceFixturePath("pki/rsa.der")));
  EXPECT_EQ(QENUkeyDisconnect(kKey, handle), kOk);
}

TEST(UkeyTokenChoice, ALabelNamesTheToken) {
  // The blank token accepts the PIN but holds no certificate and no key, so reading the
  // certificate and signing each report their own missing object.
  UseTokens("select", "sealkit-blank", test_support::Pkcs11TestModule());
  int handle = 0, rc = 0;
  ASSERT_EQ(QENUkeyConnect(kKeyT, &handle), kOk);
  Certificate(kKeyT, handle, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_OBJECT_HANDLE_INVALID));
  EXPECT_EQ(QENUkeyVerifyPin(kKeyT, handle, kPin, 6), kOk);
  SignOnKey(kKeyT, {1, 2}, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_KEY_HANDLE_INVALID));
  EXPECT_EQ(QENUkeyDisconnect(kKeyT, handle), kOk);
}

TEST(UkeyTokenChoice, NoUsableTokenIsReported) {
  struct Case {
    const char* store;
    const char* label;
    const char* module;
    int expected;
  };
  const Case cases[] = {
      {"select", "sealkit-missing", test_support::Pkcs11TestModule(), static_cast<int>(CKR_TOKEN_NOT_PRESENT)},
      {"empty", nullptr, test_support::Pkcs11TestModule(), static_cast<int>(CKR_TOKEN_NOT_PRESENT)},
      // Through the proxy a label keeps a key plugged into the machine out.
      {"empty", "sealkit-none", test_support::Pkcs11DefaultOrTestModule(),
       static_cast<int>(CKR_TOKEN_NOT_PRESENT)},
      {"tokens", nullptr, "/nonexistent/module.so", static_cast<int>(CKR_LIBRARY_LOAD_FAILED)},
  };
  for (const Case& c : cases) {
    // Names the case in any failure message, with "-" for no label and "proxy" for no module.
    SCOPED_TRACE(std::string(c.store) + " " + (c.label ? c.label : "-") + " " +
                 (c.module ? c.module : "proxy"));
    UseTokens(c.store, c.label, c.module);
    EXPECT_EQ(QENUkeyCheckEKeyExist(kKey), c.expected);
    // The handle is preset, so the check below proves a failed connect leaves the caller's handle
    // untouched.
    int handle = 12345;
    EXPECT_EQ(QENUkeyConnect(kKey, &handle), c.expected);
    EXPECT_EQ(handle, 12345);
  }
}

// Faults that SoftHSM2 never shows, injected by a wrapper of its module.
class UkeyFaultTest : public ::testing::Test {
 protected:
  // The wrapper reads SEALKIT_TEST_FAULTS to choose its faults; TearDown clears the variable so
  // later tests run without faults.
  void SetUp() override { UseTokens("tokens", "sealkit-rsa", SEALKIT_FAULTY_MODULE); }
  void TearDown() override { unsetenv("SEALKIT_TEST_FAULTS"); }
};

TEST_F(UkeyFaultTest, LockedPinIsReported) {
  // Set before connecting. After three wrong PINs, even the right PIN is refused as locked.
  setenv("SEALKIT_TEST_FAULTS", "lock-after-3", 1);
  int handle = 0, rc = 0;
  ASSERT_EQ(QENUkeyConnect(kKey, &handle), kOk);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(QENUkeyVerifyPin(kKey, handle, "111111", 6), static_cast<int>(CKR_PIN_INCORRECT));
  }
  EXPECT_EQ(QENUkeyVerifyPin(kKey, handle, kPin, 6), static_cast<int>(CKR_PIN_LOCKED));
  ReadSignInfo(kKey, handle, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_USER_NOT_LOGGED_IN));
  SignOnKey(kKey, {1}, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_USER_NOT_LOGGED_IN));
  // What needs no PIN still works on a locked token.
  EXPECT_EQ(Certificate(kKey, handle, &rc), ReadBytes(DeviceFixturePath("pki/rsa.der")));
  EXPECT_EQ(QENUkeyDisconnect(kKey, handle), kOk);
}

TEST_F(UkeyFaultTest, FailedCreateOrDestroyKeepsTheObject) {
  int handle = 0, rc = 0;
  ASSERT_EQ(QENUkeyConnect(kKey, &handle), kOk);
  ASSERT_EQ(QENUkeyVerifyPin(kKey, handle, kPin, 6), kOk);
  const ByteVector before = RandomBytes(3000, 4);
  ASSERT_EQ(WriteSignInfo(kKey, handle, before), kOk);

  // Creating the new object fails, and the old object must stay readable.
  setenv("SEALKIT_TEST_FAULTS", "fail-create", 1);
  EXPECT_EQ(WriteSignInfo(kKey, handle, {9, 9, 9}), static_cast<int>(CKR_DEVICE_MEMORY));
  EXPECT_EQ(ReadSignInfo(kKey, handle, &rc), before);
  // The new object is made, the old one cannot go: the new one goes again.
  setenv("SEALKIT_TEST_FAULTS", "fail-destroy", 1);
  EXPECT_EQ(WriteSignInfo(kKey, handle, {8, 8, 8}), static_cast<int>(CKR_DEVICE_ERROR));
  EXPECT_EQ(ReadSignInfo(kKey, handle, &rc), before);
  unsetenv("SEALKIT_TEST_FAULTS");
  // With the faults cleared, a normal write and read work again, so the failed attempts left
  // nothing that gets in the way.
  ASSERT_EQ(WriteSignInfo(kKey, handle, {7}), kOk);
  EXPECT_EQ(ReadSignInfo(kKey, handle, &rc), ByteVector({7}));
  EXPECT_EQ(QENUkeyDeleteSignInfo(kKey, handle), kOk);
  ReadSignInfo(kKey, handle, &rc);
  EXPECT_EQ(rc, static_cast<int>(CKR_OBJECT_HANDLE_INVALID));
  EXPECT_EQ(QENUkeyDisconnect(kKey, handle), kOk);
}

// A token that only signs prepared digests gives the same signatures.
TEST_F(UkeyFaultTest, TokensWithoutHashingMechanismsSignAlike) {
  const ByteVector data = RandomBytes(777, 5);
  for (const char* label : {"sealkit-rsa", "sealkit-ec"}) {
    SCOPED_TRACE(label);
    // Index 0 signs with the token's hashing mechanisms; index 1 has them hidden by the
    // no-combined fault, so the digest must be prepared before signing.
    ByteVector signatures[2];
    for (int raw = 0; raw < 2; ++raw) {
      // Set up again each round, with the fault in place before connecting, so the round's
      // connection sees the module as the fault leaves it.
      UseTokens("tokens", label, SEALKIT_FAULTY_MODULE);
      if (raw) setenv("SEALKIT_TEST_FAULTS", "no-combined", 1);
      int handle = 0, rc = 0;
      ASSERT_EQ(QENUkeyConnect(kKey, &handle), kOk);
      ASSERT_EQ(QENUkeyVerifyPin(kKey, handle, kPin, 6), kOk);
      const ByteVector cert = Certificate(kKey, handle, &rc);
      signatures[raw] = SignOnKey(kKey, data, &rc);
      ASSERT_EQ(rc, kOk);
      EXPECT_TRUE(OpenSslVerifies(cert, data, signatures[raw]));
      EXPECT_EQ(QENUkeyDisconnect(kKey, handle), kOk);
      // Cleared at the end of every round, so the first round of the next label runs without
      // faults.
      unsetenv("SEALKIT_TEST_FAULTS");
    }
    // PKCS#1 v1.5 is deterministic; ECDSA is not, but its length is fixed.
    if (std::string(label) == "sealkit-rsa") {
      EXPECT_EQ(signatures[0], signatures[1]);
    } else {
      EXPECT_EQ(signatures[0].size(), 64u);
      EXPECT_EQ(signatures[1].size(), 64u);
    }
  }
}

}  // namespace
