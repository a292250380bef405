// The environment helpers that ScopedLocale and the tests' settings use,
// checked through the C library's own getenv.
#include "test_support/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_support/scoped_locale.h"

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

TEST(Environment, ScopedLocaleRestoresWhatWasThere) {
  const struct {
    const char* before;  // nullptr: LC_ALL unset before the guard
  } cases[] = {{nullptr}, {"C"}};
  for (const auto& c : cases) {
    if (c.before) {
      test_support::SetEnvironment("LC_ALL", c.before);
    } else {
      test_support::UnsetEnvironment("LC_ALL");
    }
    {
      test_support::ScopedLocale guard("C.UTF-8");
      ASSERT_NE(std::getenv("LC_ALL"), nullptr);
      EXPECT_EQ(std::string(std::getenv("LC_ALL")), "C.UTF-8");
    }
    if (c.before) {
      ASSERT_NE(std::getenv("LC_ALL"), nullptr);
      EXPECT_EQ(std::string(std::getenv("LC_ALL")), c.before);
    } else {
      EXPECT_EQ(std::getenv("LC_ALL"), nullptr);
    }
  }
}

}  // namespace
