// A page of memory followed by one that may not be touched, so that a read
// one byte past the end of a buffer laid against it faults: the check for
// code that is not built with a sanitizer (a third-party parser).
#ifndef SEALKIT_TESTING_TEST_SUPPORT_GUARD_PAGE_H
#define SEALKIT_TESTING_TEST_SUPPORT_GUARD_PAGE_H

#include <cstddef>

namespace test_support {

class GuardedPage {
 public:
  // Maps the two pages; throws std::runtime_error when the system refuses.
  GuardedPage();
  ~GuardedPage();
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  // Where |size| bytes (at most size()) start so that they end right before
  // the guard page.
  char* EndingAtGuard(size_t size) { return start_ + page_size_ - size; }
  size_t size() const { return page_size_; }

 private:
  char* start_ = nullptr;
  size_t page_size_ = 0;
};

}  // namespace test_support

#endif
