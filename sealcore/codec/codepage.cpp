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
  // Every character, and every byte that is not part of one, becomes at
  // least one narrow byte, and a character takes at most four UTF-8 bytes.
  // A text longer than four bytes for each byte a field can keep therefore
  // cannot be kept, and converting it (it may be megabytes) would be waste.
  constexpr size_t kMaxKeptUtf8 = 4 * (kNarrowFieldLimit - 1);
  const size_t bytes = strnlen(text, kMaxKeptUtf8 + 1);
  if (bytes > kMaxKeptUtf8) return bytes + 1;
  const std::string narrow = platform::Utf8ToNarrow(std::string_view(text, bytes));
  const size_t size = narrow.size() + 1;
  if (out != nullptr && size <= kNarrowFieldLimit) std::memcpy(out, narrow.c_str(), size);
  return size;
}

}  // namespace sealcore
