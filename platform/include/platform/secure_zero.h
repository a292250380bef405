// Wiping secrets in a way the optimiser may not drop (SecureZeroMemory on
// Windows, explicit_bzero on glibc).
#ifndef SEALKIT_PLATFORM_SECURE_ZERO_H
#define SEALKIT_PLATFORM_SECURE_ZERO_H

#include <cstddef>

namespace platform {

// Sets the |n| bytes at |p| to zero; nothing when |p| is null.
void SecureZero(void* p, size_t n);

}  // namespace platform

#endif
