// The frame of the exports that compute on a work object (CDes, CPKI): each
// call gets one of its own, so concurrent calls share no key slot and no
// number, and runs inside the export guard.
#ifndef CARDCRYPT_OWN_WORK_H
#define CARDCRYPT_OWN_WORK_H

#include "platform/export.h"

namespace cardcrypt {

// Runs |op| on a new |Work| object inside the export guard.
template <typename Work, typename Op>
void WithOwn(Op&& op) noexcept {
  platform::Guarded([&] {
    Work work;
    op(work);
  });
}

}  // namespace cardcrypt

#endif
