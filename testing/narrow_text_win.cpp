/*
 * Converts through UTF-16: UTF-8 to wide text, then wide text to the ANSI code page, each step
 * first measuring the size and then filling a buffer of exactly that size.
 */
#include <windows.h>

#include <stdexcept>
#include <string>

#include "test_support/narrow_text.h"

namespace test_support {

std::string NarrowFromUtf8(const std::string& utf8) {
  // An empty input would measure zero, which the checks below treat as failure.
  if (utf8.empty()) return {};
  const int length = static_cast<int>(utf8.size());
  const int wide_size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(wide_size), L'\0');
  if (wide_size <= 0 || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length,
                                            wide.data(), wide_size) != wide_size) {
    throw std::runtime_error("not UTF-8");
  }
  // WC_NO_BEST_FIT_CHARS keeps lookalike replacements out, so any unmapped character sets lossy
  // and throws.
  BOOL lossy = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size,
                                       nullptr, 0, nullptr, &lossy);
  std::string narrow(static_cast<size_t>(size), '\0');
  if (size <= 0 || lossy ||
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wide_size, narrow.data(), size,
                          nullptr, &lossy) != size ||
      lossy) {
    throw std::runtime_error("the ANSI code page " + std::to_string(GetACP()) +
                             " cannot hold the text as it is");
  }
  return narrow;
}

}  // namespace test_support
