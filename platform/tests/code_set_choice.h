// Which narrow code sets a test may run its conversions in, and how it
// enters one: any locale's on POSIX systems (through LC_ALL), on Windows
// only the ANSI code page the process started with.
#ifndef SEALKIT_PLATFORM_TESTS_CODE_SET_CHOICE_H
#define SEALKIT_PLATFORM_TESTS_CODE_SET_CHOICE_H

#include <memory>
#include <string>
#include <vector>

namespace platform_test {

// Names for ScopedCodeSet: locale names, or the code page NarrowCodeSet
// reports.
std::vector<std::string> CodeSetsUnderTest();

class ScopedCodeSet {
 public:
  explicit ScopedCodeSet(const std::string& name);
  ~ScopedCodeSet();
  ScopedCodeSet(const ScopedCodeSet&) = delete;
  ScopedCodeSet& operator=(const ScopedCodeSet&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace platform_test

#endif
