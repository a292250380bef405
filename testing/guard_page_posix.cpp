/*
 * Maps two read-write anonymous pages, then makes the second inaccessible, so a read past the end
 * of an EndingAtGuard buffer faults.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

#include "test_support/guard_page.h"

namespace test_support {

GuardedPage::GuardedPage() : page_size_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
  void* map =
      mmap(nullptr, 2 * page_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::runtime_error("mmap of two pages failed");
  start_ = static_cast<char*>(map);
  // A throwing constructor runs no destructor, so both pages are unmapped here.
  if (mprotect(start_ + page_size_, page_size_, PROT_NONE) != 0) {
    munmap(start_, 2 * page_size_);
    throw std::runtime_error("mprotect of the guard page failed");
  }
}

GuardedPage::~GuardedPage() { munmap(start_, 2 * page_size_); }

}  // namespace test_support
