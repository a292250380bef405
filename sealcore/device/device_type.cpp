#include "sealcore/device/device_type.h"

#include <cstring>

namespace sealcore {

KeyFamily KeyFamilyOf(const char* device_type) {
  if (device_type == nullptr) return KeyFamily::kUnsupported;
  if (std::strcmp(device_type, "HAITAIUKEY") == 0) return KeyFamily::kKey;
  if (std::strcmp(device_type, "HAITAIUKEYT") == 0) return KeyFamily::kKeyT;
  return KeyFamily::kUnsupported;
}

}  // namespace sealcore
