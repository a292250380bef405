#include "rsa/result_slots.h"

#include <new>
#include <type_traits>

#include "platform/secure_zero.h"

namespace cardcrypt {
namespace {

// Bytes that a CBigNum is placed in; the storage itself has no constructor
// or destructor, so the thread storage of all slots needs neither.
struct alignas(CBigNum) SlotStorage {
  unsigned char bytes[sizeof(CBigNum)];
};
static_assert(std::is_trivially_destructible_v<SlotStorage>,
              "a thread's end must run no code of the library");

thread_local SlotStorage t_slots[static_cast<int>(ResultSlot::kCount)];

}  // namespace

const CBigNum& KeepInSlot(ResultSlot slot, const CBigNum& value) {
  void* storage = t_slots[static_cast<int>(slot)].bytes;
  // The CBigNum placed before is replaced without its destructor, whose
  // wiping the new value makes moot.
  return *::new (storage) CBigNum(value);
}

void WipeResultSlots() {
  // Zero words are a CBigNum of value 0 (a limb count of 0), so a slot read
  // after the wipe is a valid 0.
  platform::SecureZero(t_slots, sizeof t_slots);
}

}  // namespace cardcrypt
