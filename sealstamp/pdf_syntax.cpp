/*
 * Writes the few PDF tokens the update builds by hand: numbers through std::to_chars, so no locale
 * can change the decimal mark, text strings as escaped literals or UTF-16BE hex, UTC dates and hex
 * bytes. NextCodePoint is the one UTF-8 decoder. IsUtf8 uses it to check a whole string, and
 * TextString relies on its caller having made that check.
 */
#include "pdf_syntax.h"

#include <charconv>
#include <cmath>

namespace sealstamp {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Decodes the UTF-8 sequence at |text|[|*pos|]; false when it is malformed.
bool NextCodePoint(const std::string& text, size_t* pos, uint32_t* code_point) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(*pos);
  int extra = 0;
  uint32_t value = 0;
  uint32_t minimum = 0;
  if (lead < 0x80) {
    *code_point = lead;
    ++*pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  // The sequence needs |extra| continuation bytes after the lead, so its last byte must lie before
  // the end. For C3 A9 the value becomes (0x03 << 6) | 0x29 = 0xE9.
  if (*pos + extra >= text.size()) return false;
  for (int i = 1; i <= extra; ++i) {
    const unsigned char next = byte(*pos + i);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, under the two-byte minimum), values past Unicode
  // and UTF-16 surrogates.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *pos += extra + 1;
  *code_point = value;
  return true;
}

}  // namespace

std::string FormatNumber(double value) {
  if (!std::isfinite(value)) return "0";
  // Rounded first so that -0.00001 does not come out as "-0".
  double rounded = std::round(value * 10000.0) / 10000.0;
  if (rounded == 0) rounded = 0;
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof(buffer), rounded, std::chars_format::fixed, 4);
  std::string text(buffer, result.ptr);
  while (!text.empty() && text.back() == '0') text.pop_back();
  // Fixed format always writes a '.', so trimming zeros stops there: 10.0000 becomes 10. and then
  // 10, never 1.
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

bool IsUtf8(const std::string& text) {
  size_t pos = 0;
  uint32_t code_point = 0;
  while (pos < text.size()) {
    if (!NextCodePoint(text, &pos, &code_point)) return false;
  }
  return true;
}

std::string TextString(const std::string& text) {
  bool plain = true;
  for (const char c : text) {
    // Any byte outside 0x20..0x7E, including every byte of a multi-byte sequence, sends the whole
    // text to the hex form; empty text stays the literal ().
    if (c < 0x20 || c > 0x7E) plain = false;
  }
  if (plain) {
    std::string out = "(";
    for (const char c : text) {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out + ")";
  }
  std::string out = "<FEFF";
  const auto unit = [&out](uint32_t u) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(u >> shift) & 0xF];
  };
  size_t pos = 0;
  uint32_t code_point = 0;
  while (pos < text.size() && NextCodePoint(text, &pos, &code_point)) {
    // Code points above the BMP become a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
    // D83D and then DE00.
    if (code_point >= 0x10000) {
      code_point -= 0x10000;
      unit(0xD800 | (code_point >> 10));
      unit(0xDC00 | (code_point & 0x3FF));
    } else {
      unit(code_point);
    }
  }
  return out + ">";
}

std::string DateString(std::time_t time) {
  std::tm parts{};
  gmtime_r(&time, &parts);
  char buffer[64];
  std::strftime(buffer, sizeof(buffer), "(D:%Y%m%d%H%M%S+00'00')", &parts);
  return buffer;
}

std::string Hex(const unsigned char* data, size_t size) {
  std::string out(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    out[2 * i] = kHexDigits[data[i] >> 4];
    out[2 * i + 1] = kHexDigits[data[i] & 0xF];
  }
  return out;
}

}  // namespace sealstamp
