#include "sealcore/codec/codepage.h"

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
  // A name may be megabytes long, but a field keeps at most 19 bytes of it:
  // the conversion stops once it has more than that.
  const std::string narrow = platform::Utf8ToNarrowUpTo(text, kNarrowFieldLimit - 1);
  const size_t size = narrow.size() + 1;
  if (out != nullptr && size <= kNarrowFieldLimit) std::memcpy(out, narrow.c_str(), size);
  return size;
}

}  // namespace sealcore
