/*
 * Reserves and commits two read-write pages, then marks the second PAGE_NOACCESS, so a read past
 * the end of an EndingAtGuard buffer faults.
 */
#include <windows.h>

#include <stdexcept>

#include "test_support/guard_page.h"

namespace test_support {

GuardedPage::GuardedPage() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  page_size_ = info.dwPageSize;
  start_ = static_cast<char*>(
      VirtualAlloc(nullptr, 2 * page_size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (start_ == nullptr) throw std::runtime_error("VirtualAlloc of two pages failed");
  DWORD old = 0;
  if (!VirtualProtect(start_ + page_size_, page_size_, PAGE_NOACCESS, &old)) {
    // A throwing constructor runs no destructor, so the region is released here; MEM_RELEASE takes
    // size 0.
    VirtualFree(start_, 0, MEM_RELEASE);
    throw std::runtime_error("VirtualProtect of the guard page failed");
  }
}

GuardedPage::~GuardedPage() { VirtualFree(start_, 0, MEM_RELEASE); }

}  // namespace test_support
