// The environment helpers that the tests' settings use, checked through the
// C library's own getenv. (What ScopedLocale does with them on POSIX systems
// is in environment_posix_test.cpp.)
#include "test_support/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr char kName[] = "SEALKIT_ENVIRONMENT_TEST";

TEST(Environment, SetReplaceAndRemove) {
  test_support::SetEnvironment(kName, "first");
  ASSERT_NE(std::getenv(kName), nullptr);
  EXPECT_EQ(std::string(std::getenv(kName)), "first");
  test_support::SetEnvironment(kName, "second value");
  ASSERT_NE(std::getenv(kName), nullptr);
  EXPECT_EQ(std::string(std::getenv(kName)), "second value");
  test_support::UnsetEnvironment(kName);
  EXPECT_EQ(std::getenv(kName), nullptr);
}

}  // namespace
