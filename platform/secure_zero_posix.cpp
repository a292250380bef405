/*
 * Zeroes a buffer with explicit_bzero, skipping null pointers and zero lengths.
 */
#include "platform/secure_zero.h"

#include <string.h>

namespace platform {

void SecureZero(void* p, size_t n) {
  if (p && n) explicit_bzero(p, n);
}

}  // namespace platform
