/*
 * Finds where the PDF header begins and which kind of cross-reference section the last startxref
 * names, by scanning raw bytes with small helpers for PDF white space and unsigned decimals.
 * FindLastSection reads the offset after the keyword, then checks the bytes at that offset for a
 * table or an object header.
 */
#include "pdf_tail.h"

#include <cctype>

namespace sealstamp {

namespace {

constexpr size_t kHeaderWindow = 1024;
constexpr size_t kTailWindow = 1024;
constexpr std::string_view kHeader = "%PDF-";
constexpr std::string_view kStartXref = "startxref";

bool IsPdfSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipSpaces(std::string_view text, size_t pos) {
  while (pos < text.size() && IsPdfSpace(text[pos])) ++pos;
  return pos;
}

// Reads an unsigned decimal at |*pos|; false when there is none or it
// overflows.
bool ReadUnsigned(std::string_view text, size_t* pos, int64_t* value) {
  const size_t start = *pos;
  int64_t result = 0;
  while (*pos < text.size() && IsDigit(text[*pos])) {
    // Stops before result * 10 + 9 could pass INT64_MAX, so a long run of digits fails instead of
    // wrapping.
    if (result > (INT64_MAX - 9) / 10) return false;
    result = result * 10 + (text[*pos] - '0');
    ++*pos;
  }
  *value = result;
  return *pos > start;
}

// "N G obj" at |pos|.
bool IsObjectHeader(std::string_view text, size_t pos) {
  int64_t number = 0;
  if (!ReadUnsigned(text, &pos, &number)) return false;
  pos = SkipSpaces(text, pos);
  if (!ReadUnsigned(text, &pos, &number)) return false;
  pos = SkipSpaces(text, pos);
  // The two numbers are only checked for presence; their values are not kept.
  return text.substr(pos, 3) == "obj";
}

}  // namespace

int64_t FindHeader(std::string_view document) {
  // The window is 1024 bytes plus the header's length, so a header that starts at offset 1024 is
  // still found whole.
  const size_t at = document.substr(0, kHeaderWindow + kHeader.size()).find(kHeader);
  return at == std::string_view::npos || at > kHeaderWindow ? -1 : static_cast<int64_t>(at);
}

bool FindLastSection(std::string_view document, LastSection* section) {
  const size_t window_start = document.size() > kTailWindow ? document.size() - kTailWindow : 0;
  // rfind searches the whole document; the result is then refused when this last keyword begins
  // before the final 1024 bytes.
  const size_t keyword = document.rfind(kStartXref);
  if (keyword == std::string_view::npos || keyword < window_start) return false;
  size_t pos = SkipSpaces(document, keyword + kStartXref.size());
  int64_t offset = 0;
  if (!ReadUnsigned(document, &pos, &offset)) return false;
  if (offset >= static_cast<int64_t>(document.size())) return false;
  const size_t at = SkipSpaces(document, static_cast<size_t>(offset));
  if (document.substr(at, 4) == "xref") {
    section->is_stream = false;
  } else if (IsObjectHeader(document, at)) {
    section->is_stream = true;
  } else {
    return false;
  }
  section->offset = offset;
  return true;
}

}  // namespace sealstamp
