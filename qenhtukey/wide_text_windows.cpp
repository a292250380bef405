/*
 * Converts text between UTF-8 and UTF-16 with the Windows conversion calls, each direction in two
 * passes: one call with no buffer to learn the length, then one to fill a string of that length.
 */
#include <windows.h>

#include <climits>
#include <string>

#include "wide_text.h"

namespace qenhtukey {

std::wstring WideFromUtf8(const std::string& text) {
  // The Windows calls take an int length, so longer text comes back empty.
  if (text.empty() || text.size() > INT_MAX) return std::wstring();
  const int size = static_cast<int>(text.size());
  // An explicit length means no terminator is counted; a result of 0 means failure and leaves the
  // string empty.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], n);
  return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty() || text.size() > INT_MAX) return std::string();
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &narrow[0], n, nullptr, nullptr);
  return narrow;
}

}  // namespace qenhtukey
