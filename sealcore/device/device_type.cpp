#include "device/device_type.h"

#include <cstring>

#include "sealcore.h"

namespace sealcore {

namespace {

// The device-type names of sealcore.h and the family each one selects.
constexpr struct {
  const char* name;
  KeyFamily family;
} kDeviceTypes[] = {
    {QEN_DEVICE_HAITAIUKEY, KeyFamily::kKey},
    {QEN_DEVICE_HAITAIUKEYT, KeyFamily::kKeyT},
};

}  // namespace

KeyFamily KeyFamilyOf(const char* device_type) {
  if (device_type == nullptr) return KeyFamily::kUnsupported;
  for (const auto& type : kDeviceTypes) {
    if (std::strcmp(device_type, type.name) == 0) return type.family;
  }
  return KeyFamily::kUnsupported;
}

}  // namespace sealcore
