// Wiping secrets in a way the optimiser may not drop (SecureZeroMemory on
// Windows, explicit_bzero on glibc).
#ifndef SEALKIT_PLATFORM_SECURE_ZERO_H
#define SEALKIT_PLATFORM_SECURE_ZERO_H

#include <cstddef>

namespace platform {

void SecureZero(void* p, size_t n);

}  // namespace platform

#endif
