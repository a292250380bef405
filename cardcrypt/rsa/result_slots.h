// The result slots of CBigNum's operations and CPKI's algorithms (see
// bignum.h): one CBigNum per operation and thread.
//
// A slot is a CBigNum placed in thread storage that has no destructor. A
// thread_local with a destructor makes the runtime call into this library
// when a thread ends, and in a DLL of mingw's POSIX thread model that call
// comes at a time when it crashes; with none, a thread's end runs no code of
// ours on any system. Since nothing wipes a slot when its thread ends, every
// RSA export wipes its thread's slots before it returns (WipeResultSlots),
// so no number of a call outlives the call.
#ifndef CARDCRYPT_RSA_RESULT_SLOTS_H
#define CARDCRYPT_RSA_RESULT_SLOTS_H

#include "rsa/bignum.h"

namespace cardcrypt {

enum class ResultSlot : int {
  // CBigNum's operators
  kSum,
  kDifference,
  kProduct,
  kSquare,
  kQuotient,
  kRemainder,
  kShiftLeft,
  kShiftRight,
  // CPKI's algorithms
  kRandomBelow,
  kPowMod,
  kPowModBytes,
  kGcd,
  kInverseMod,
  kPrime,
  kCount
};

// The calling thread's slot |slot|, now holding a copy of |value|, which must
// not be that slot (the operations pass a number of their own). References
// to the slot taken before stay valid and see the new value.
const CBigNum& KeepInSlot(ResultSlot slot, const CBigNum& value);

// Zeroes every slot of the calling thread; each reads as 0 afterwards.
void WipeResultSlots();

}  // namespace cardcrypt

#endif
