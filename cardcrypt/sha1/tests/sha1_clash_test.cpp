// libcrypto exports a SHA1 too (raw bytes in, raw digest out). A program
// that loads both libraries must get cardcrypt's through cardcrypt.h and
// OpenSSL's through libcrypto, and cardcrypt must bind its own names.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "cardcrypt.h"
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

  void* crypto = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, crypto) << "libcrypto is not loaded in this process";
  auto openssl_sha1 = reinterpret_cast<OpenSslSha1>(dlsym(crypto, "SHA1"));
  ASSERT_NE(nullptr, openssl_sha1);
  EXPECT_NE(reinterpret_cast<void*>(openssl_sha1), reinterpret_cast<void*>(&SHA1));

  // OpenSSL's SHA1: raw bytes in, 20 raw bytes out.
  unsigned char raw[20] = {};
  EXPECT_EQ(raw, openssl_sha1(reinterpret_cast<const unsigned char*>("abc"), 3, raw));
  EXPECT_EQ(kAbcDigest, ToHex(raw, sizeof raw));

  void* cardcrypt = dlopen(CARDCRYPT_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, cardcrypt);
  EXPECT_EQ(reinterpret_cast<void*>(&SHA1), dlsym(cardcrypt, "SHA1"));
  dlclose(cardcrypt);
  dlclose(crypto);

  // And OpenSSL's own digest machinery is untouched.
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  ASSERT_EQ(1, EVP_Digest("abc", 3, md, &size, EVP_sha1(), nullptr));
  EXPECT_EQ(kAbcDigest, ToHex(md, size));
}

// The library is linked with -Bsymbolic: its dynamic section says so, and
// the dynamic loader then resolves cardcrypt's references to its own names
// inside cardcrypt, whatever else the process has loaded first.
TEST(Sha1NameClash, LibraryBindsItsOwnNames) {
  struct Found {
    bool seen = false;
    bool symbolic = false;
  } found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* f = static_cast<Found*>(data);
        if (!info->dlpi_name || std::strcmp(info->dlpi_name, CARDCRYPT_LIBRARY) != 0) {
          if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libcardcrypt.so")) return 0;
        }
        f->seen = true;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
          const auto* dyn =
              reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
          for (; dyn->d_tag != DT_NULL; ++dyn) {
            if (dyn->d_tag == DT_SYMBOLIC) f->symbolic = true;
            if (dyn->d_tag == DT_FLAGS && (dyn->d_un.d_val & DF_SYMBOLIC)) f->symbolic = true;
          }
        }
        return 1;
      },
      &found);
  ASSERT_TRUE(found.seen);
  EXPECT_TRUE(found.symbolic);
}

}  // namespace
