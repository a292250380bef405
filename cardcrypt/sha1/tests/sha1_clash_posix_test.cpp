// The ELF library binds its own names, so that libcrypto's SHA1, loaded
// first, never takes the place of cardcrypt's inside cardcrypt. (A DLL's own
// references are bound when it is linked.)
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>

namespace {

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
