// Windows has no p11-kit proxy: without SEALKIT_PKCS11_MODULE the key library
// has no module, and every operation says so with CKR_LIBRARY_LOAD_FAILED.
#include <gtest/gtest.h>
#include <p11-kit/pkcs11.h>

#include "qenhtukey.h"
#include "test_support/environment.h"

namespace {

TEST(DefaultModule, NoneOnWindowsUntilTheVariableNamesOne) {
  // Not set, then set and empty.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    if (value == nullptr) {
      test_support::UnsetEnvironment("SEALKIT_PKCS11_MODULE");
    } else {
      test_support::SetEnvironment("SEALKIT_PKCS11_MODULE", value);
    }
    EXPECT_EQ(static_cast<int>(CKR_LIBRARY_LOAD_FAILED), KeyCheckExist());
    int handle = 0;
    EXPECT_EQ(static_cast<int>(CKR_LIBRARY_LOAD_FAILED), KeyConnect(&handle));
    EXPECT_EQ(static_cast<int>(CKR_LIBRARY_LOAD_FAILED), KeyTConnect(&handle));
  }
}

}  // namespace
