/*
 * Renders control bytes in caret notation; the POSIX and Windows builds share this code.
 */
#include "platform/terminal.h"

namespace platform {

std::string CaretNotation(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += '^';
      // Flipping bit 0x40 turns 0x0A into 'J' and 0x7F into '?'.
      out += static_cast<char>(byte ^ 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace platform
