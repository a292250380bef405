// ScopedLocale on a POSIX system sets LC_ALL through the environment helpers
// and gives back what was there; Windows' guard leaves LC_ALL alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_support/environment.h"
#include "test_support/scoped_locale.h"

namespace {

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
