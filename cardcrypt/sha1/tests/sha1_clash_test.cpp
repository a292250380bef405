// libcrypto exports a SHA1 too (raw bytes in, raw digest out). A program
// that loads both libraries must get cardcrypt's through cardcrypt.h and
// OpenSSL's through libcrypto.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "cardcrypt.h"
#include "loaded_library.h"
#include "test_support/hex.h"

namespace {

using OpenSslSha1 = unsigned char* (*)(const unsigned char*, size_t, unsigned char*);

const char kAbcDigest[] = "A9993E364706816ABA3E25717850C26C9CD0D89D";  // FIPS 180-1, A

using test_support::ToHex;

TEST(Sha1NameClash, EachLibraryAnswersWithItsOwnFunction) {
  // cardcrypt's SHA1: hex text in, 40 characters out.
  char text_digest[41] = {};
  SHA1("616263", text_digest);
  EXPECT_STREQ(kAbcDigest, text_digest);

  auto openssl_sha1 =
      reinterpret_cast<OpenSslSha1>(sha1_test::SymbolOfLoadedLibrary(CRYPTO_LIBRARY, "SHA1"));
  ASSERT_NE(nullptr, openssl_sha1) << CRYPTO_LIBRARY << " is not loaded in this process";
  EXPECT_NE(reinterpret_cast<void*>(openssl_sha1), reinterpret_cast<void*>(&SHA1));

  // OpenSSL's SHA1: raw bytes in, 20 raw bytes out.
  unsigned char raw[20] = {};
  EXPECT_EQ(raw, openssl_sha1(reinterpret_cast<const unsigned char*>("abc"), 3, raw));
  EXPECT_EQ(kAbcDigest, ToHex(raw, sizeof raw));

  EXPECT_EQ(reinterpret_cast<void*>(&SHA1),
            sha1_test::SymbolOfLoadedLibrary(CARDCRYPT_LIBRARY, "SHA1"));

  // And OpenSSL's own digest machinery is untouched.
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  ASSERT_EQ(1, EVP_Digest("abc", 3, md, &size, EVP_sha1(), nullptr));
  EXPECT_EQ(kAbcDigest, ToHex(md, size));
}

}  // namespace
