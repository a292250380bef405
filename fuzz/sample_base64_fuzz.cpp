// The sample base64: decoding any text stays within its bound, and encoding
// then decoding is the identity.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/sample_base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sealcore;
  const size_t bound = Base64DecodedBound(size);
  std::vector<uint8_t> decoded(bound + 1);
  if (Base64Decode(reinterpret_cast<const char*>(data), size, decoded.data()) > bound) std::abort();

  std::vector<char> text(Base64EncodedLength(size));
  Base64Encode(data, size, text.data());
  std::vector<uint8_t> back(Base64DecodedBound(text.size()) + 1);
  const size_t n = Base64Decode(text.data(), text.size(), back.data());
  if (n != size || (size && std::memcmp(back.data(), data, size) != 0)) std::abort();
  return 0;
}
