/*
 * Zeroes a buffer with SecureZeroMemory, skipping null pointers and zero lengths.
 */
#include <windows.h>

#include "platform/secure_zero.h"

namespace platform {

void SecureZero(void* p, size_t n) {
  if (p && n) SecureZeroMemory(p, n);
}

}  // namespace platform
