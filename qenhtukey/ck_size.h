// Sizes handed to the PKCS#11 module. CK_ULONG is as wide as long: 64 bits
// on Linux, 32 on Windows (LLP64), where a size_t need not fit. Every size
// that becomes a CK_ULONG goes through FitSize, which refuses one that does
// not fit rather than cutting it.
#ifndef QENHTUKEY_CK_SIZE_H
#define QENHTUKEY_CK_SIZE_H

#include <p11-kit/pkcs11.h>

#include <cstddef>
#include <limits>

namespace qenhtukey {

// |*out| := |size| when it fits Ulong (CK_ULONG, or any narrower unsigned
// type); false, and |*out| untouched, when it does not.
template <typename Ulong = CK_ULONG>
bool FitSize(size_t size, Ulong* out) {
  static_assert(!std::numeric_limits<Ulong>::is_signed, "sizes are unsigned");
  if (size > std::numeric_limits<Ulong>::max()) return false;
  *out = static_cast<Ulong>(size);
  return true;
}

}  // namespace qenhtukey

#endif
