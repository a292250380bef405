#include "codec/codepage.h"

#include <cstring>
#include <string>

#include "platform/codepage.h"

namespace sealcore {

size_t AnsiToUtf8(const char* text, char* out, size_t outSize) {
  if (text == nullptr || *text == '\0') return 0;
  const std::string utf8 = platform::NarrowToUtf8(text);
  const size_t size = utf8.size() + 1;
  if (out != nullptr && outSize != 0) {
    if (outSize < size) return 0;
    std::memcpy(out, utf8.c_str(), size);
  }
  return size;
}

size_t Utf8ToAnsi(const char* text, char* out) {
  if (text == nullptr) return 0;
  // A name may be megabytes long, but a record keeps at most
  // SEALCORE_NAME_MAX_BYTES of it: the conversion stops once it has more.
  const std::string narrow = platform::Utf8ToNarrowUpTo(text, SEALCORE_NAME_MAX_BYTES);
  const size_t size = narrow.size() + 1;
  if (out != nullptr && narrow.size() <= SEALCORE_NAME_MAX_BYTES) {
    std::memcpy(out, narrow.c_str(), size);
  }
  return size;
}

}  // namespace sealcore
