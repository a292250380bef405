/*
 * Makes arbitrary text printable in one pass over its bytes. Each non-ASCII byte is checked as the
 * start of a well-formed UTF-8 sequence, which is then passed through, escaped, or replaced.
 * JsonString and CaretText share the same sequence test and the same C1 check, and differ only in
 * how they spell each escape. NarrowCaretText converts text from the user's code set into UTF-8,
 * runs CaretText on it, and converts the result back.
 */
#include "output_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/codepage.h"

namespace sealtool {

namespace {

// Length of the valid UTF-8 sequence at |s|[i], or 0 (RFC 3629, section 4).
size_t Utf8SequenceLength(const std::string& s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  size_t length = 0;
  // These are the allowed bounds for the second byte. The lead bytes below narrow them to rule out
  // overlong forms, surrogates and code points past U+10FFFF, so "ED A0 80" (U+D800) and "F4 90 80
  // 80" both give 0.
  uint32_t lo = 0x80, hi = 0xBF;
  // C0 and C1 could only start overlong two-byte forms, so the two-byte range begins at C2.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid and is never read past.
  if (i + length > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// True for the two-byte UTF-8 form of a C1 control, U+0080..U+009F.
bool IsC1Control(const std::string& s, size_t i, size_t length) {
  return length == 2 && static_cast<unsigned char>(s[i]) == 0xC2 &&
         static_cast<unsigned char>(s[i + 1]) <= 0x9F;
}

bool IsC0ControlOrDelete(unsigned char c) { return c < 0x20 || c == 0x7F; }

// "^[" for ESC: the control's character with bit 6 flipped, as terminals
// echo it.
void AppendCaret(unsigned char control, std::string* out) {
  *out += '^';
  *out += static_cast<char>(control ^ 0x40);
}

void AppendHexEscape(const char* format, unsigned value, std::string* out) {
  char escape[8];
  std::snprintf(escape, sizeof escape, format, value);
  *out += escape;
}

// iconv and locale names spell UTF-8 in several ways ("UTF-8", "utf8").
bool IsUtf8CodeSet(const std::string& name) {
  std::string folded;
  for (const char c : name) {
    // OR-ing with 0x20 lowers ASCII letters and leaves digits alone, so "UTF-8", "utf8" and
    // "UTF_8" all fold to "utf8".
    if (c != '-' && c != '_') folded += static_cast<char>(c | 0x20);
  }
  return folded == "utf8";
}

}  // namespace

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(utf8, i);
      // Each invalid byte becomes its own U+FFFD and the scan resumes at the very next byte, so
      // "\xff\xfe" gives two replacement characters.
      if (length == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else if (IsC1Control(utf8, i, length)) {
        AppendHexEscape("\\u%04x", static_cast<unsigned char>(utf8[i + 1]), &out);
        i += length;
      } else {
        out.append(utf8, i, length);
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (IsC0ControlOrDelete(c)) {
          AppendHexEscape("\\u%04x", c, &out);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += "\"";
  return out;
}

std::string CaretText(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      if (IsC0ControlOrDelete(c)) {
        AppendCaret(c, &out);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(utf8, i);
    if (length == 0) {
      AppendHexEscape("\\x%02x", c, &out);
      ++i;
    } else if (IsC1Control(utf8, i, length)) {
      out += "M-";
      // Masking with 0x7F maps the C1 control onto its C0 counterpart: C2 9B gives 0x1B and so
      // "M-^[", and C2 80 gives "M-^@".
      AppendCaret(static_cast<unsigned char>(utf8[i + 1] & 0x7F), &out);
      i += length;
    } else {
      out.append(utf8, i, length);
      i += length;
    }
  }
  return out;
}

std::string NarrowCaretText(const std::string& text) {
  // In a UTF-8 locale the bytes are already what CaretText reads, so no conversion is made.
  if (IsUtf8CodeSet(platform::NarrowCodeSet())) return CaretText(text);
  // Every escape is ASCII, which every narrow code set writes as it is.
  return platform::Utf8ToNarrow(CaretText(platform::NarrowToUtf8(text)));
}

}  // namespace sealtool
