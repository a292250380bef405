// What both systems' code-set conversions need of UTF-8 text before they
// hand it to their converters. Private to the platform layer.
#ifndef SEALKIT_PLATFORM_UTF8_PIECES_H
#define SEALKIT_PLATFORM_UTF8_PIECES_H

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace platform {
namespace internal {

// Every narrow code set writes ASCII as ASCII, so such text needs no
// conversion at all.
inline bool IsAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// The end of the piece of |text| that starts at |pos| and holds at most
// |piece| bytes, cut before a byte that starts a character (or is plain
// ASCII), so that no sequence is split and every piece decodes as it would
// within the whole text. A run of continuation bytes only is cut hard:
// each of them stands alone anyway.
inline size_t Utf8PieceEnd(std::string_view text, size_t pos, size_t piece) {
  size_t end = std::min(pos + piece, text.size());
  const size_t hard = end;
  while (end < text.size() && end > pos && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return end == pos ? hard : end;
}

}  // namespace internal
}  // namespace platform

#endif
