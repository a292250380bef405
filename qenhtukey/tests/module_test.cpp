// Which PKCS#11 module the key library loads, seen through its exports: a
// module that SEALKIT_PKCS11_MODULE names is found and started (the stub
// module has no slots, so KeyCheckExist answers CKR_TOKEN_NOT_PRESENT), and
// one that cannot be used gives CKR_LIBRARY_LOAD_FAILED. The variable is
// read again on each call that starts the module, as the header says.
#include <gtest/gtest.h>
#include <p11-kit/pkcs11.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "qenhtukey.h"
#include "test_support/environment.h"

namespace {

namespace fs = std::filesystem;
using test_support::SetEnvironment;
using test_support::UnsetEnvironment;

class ModuleTest : public testing::Test {
 protected:
  void SetUp() override { UnsetEnvironment("SEALKIT_PKCS11_TOKEN"); }
  void TearDown() override { UnsetEnvironment("SEALKIT_PKCS11_MODULE"); }

  static int CheckWith(const std::string& module) {
    SetEnvironment("SEALKIT_PKCS11_MODULE", module.c_str());
    return KeyCheckExist();
  }
};

struct ModuleCase {
  const char* what;
  std::string module;
  CK_RV expected;
};

TEST_F(ModuleTest, LoadsTheModuleTheVariableNamesOnEachStart) {
  const std::string missing = (fs::path(STUB_MODULE).parent_path() / "no-such-module").string();
  const ModuleCase cases[] = {
      {"the stub module", STUB_MODULE, CKR_TOKEN_NOT_PRESENT},
      {"a file that does not exist", missing, CKR_LIBRARY_LOAD_FAILED},
      {"a library without C_GetFunctionList", NO_ENTRY_MODULE, CKR_LIBRARY_LOAD_FAILED},
      {"the stub module once more", STUB_MODULE, CKR_TOKEN_NOT_PRESENT},
  };
  for (const ModuleCase& c : cases) {
    EXPECT_EQ(static_cast<int>(c.expected), CheckWith(c.module)) << c.what << ": " << c.module;
  }
}

// A module in a folder whose name is neither ASCII nor in every system's
// narrow code page: the path must reach the loader whole (on Windows, read
// from the wide environment rather than through the ANSI code page).
TEST_F(ModuleTest, LoadsAModuleFromAFolderWithAnyCharacters) {
  const fs::path folder = fs::temp_directory_path() / fs::u8path(u8"sealkit 模块 ü-κλειδί");
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  ASSERT_TRUE(fs::create_directories(folder));
  const fs::path copy = folder / fs::path(STUB_MODULE).filename();
  fs::copy_file(STUB_MODULE, copy);
  EXPECT_EQ(static_cast<int>(CKR_TOKEN_NOT_PRESENT), CheckWith(copy.u8string()));
  // A loaded module stays loaded, so the folder may not go on every system.
  fs::remove_all(folder, ignored);
}

}  // namespace
