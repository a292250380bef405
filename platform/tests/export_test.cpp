/*
 * Tests platform::Guarded, which runs a body and turns anything it throws into a return value. The
 * three-argument form maps bad_alloc and bad_array_new_length to its out-of-memory value and every
 * other exception to its other value. The two-argument form maps every exception to its one value,
 * and the void form swallows exceptions. Each case in kCases is run through both valued forms.
 */
#include "platform/export.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

// Distinct negative codes, apart from each other and from the body's 42, so each outcome can be
// told apart.
constexpr int kOutOfMemory = -4;
constexpr int kOther = -7;

// What each body does, and what the three-result and two-result guards must
// return for it.
struct Case {
  const char* name;
  std::function<int()> body;
  int three_results;
  int one_result;
};

const Case kCases[] = {
    {"returns", [] { return 42; }, 42, 42},
    {"returns the failure value", [] { return kOther; }, kOther, kOther},
    {"bad_alloc", []() -> int { throw std::bad_alloc(); }, kOutOfMemory, kOther},
    {"bad_array_new_length", []() -> int { throw std::bad_array_new_length(); }, kOutOfMemory,
     kOther},
    {"runtime_error", []() -> int { throw std::runtime_error("x"); }, kOther, kOther},
    {"not a std::exception", []() -> int { throw 5; }, kOther, kOther},
};

TEST(Guarded, ResultOrTheValueForTheException) {
  for (const Case& c : kCases) {
    EXPECT_EQ(platform::Guarded(kOutOfMemory, kOther, c.body), c.three_results) << c.name;
    EXPECT_EQ(platform::Guarded(kOther, c.body), c.one_result) << c.name;
  }
}

TEST(Guarded, NothingEscapesAVoidBody) {
  std::string written;
  platform::Guarded([&] {
    written = "before";
    throw std::runtime_error("x");
  });
  EXPECT_EQ(written, "before");
  platform::Guarded([&] { written = "whole"; });
  EXPECT_EQ(written, "whole");
}

// A C caller cannot take an exception; the compiler is told so, whatever the
// body may throw.
TEST(Guarded, IsNoexcept) {
  auto throws = []() -> int { throw 1; };
  auto throws_void = [] { throw 1; };
  static_assert(noexcept(platform::Guarded(0, throws)));
  static_assert(noexcept(platform::Guarded(0, 1, throws)));
  static_assert(noexcept(platform::Guarded(throws_void)));
  static_assert(std::is_same_v<decltype(platform::Guarded(throws_void)), void>);
}

}  // namespace
