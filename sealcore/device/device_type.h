// The device-type names of the key-device exports.
#ifndef SEALCORE_DEVICE_DEVICE_TYPE_H
#define SEALCORE_DEVICE_DEVICE_TYPE_H

namespace sealcore {

enum class KeyFamily { kUnsupported, kKey, kKeyT };

// QEN_DEVICE_HAITAIUKEY names the first family of key-library operations,
// QEN_DEVICE_HAITAIUKEYT the second; both compared byte for byte, terminator
// included. Anything else, a null pointer too, is kUnsupported.
KeyFamily KeyFamilyOf(const char* device_type);

}  // namespace sealcore

#endif
