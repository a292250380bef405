#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/codepage.h"
#include "utf8_pieces.h"
#include "win_support.h"

namespace platform {
namespace {

constexpr UINT kGb18030CodePage = 54936;

// The names iconv gives the code pages, where they are not "CP" and the
// number.
struct CodePageName {
  UINT code_page;
  const char* name;
};
constexpr CodePageName kNames[] = {
    {CP_UTF8, "UTF-8"},
    {kGb18030CodePage, "GB18030"},
};

// Both conversions go through UTF-16 as Windows programs do (win::Widen on
// the way in). Never a best-fit look-alike: a character the code page lacks
// becomes its default character, "?", as the header promises. UTF-8 and
// GB18030 lack none, and take no such flag.
std::string FromWide(std::wstring_view wide, UINT code_page) {
  if (wide.empty()) return {};
  const bool whole_unicode = code_page == CP_UTF8 || code_page == kGb18030CodePage;
  const DWORD flags = whole_unicode ? 0 : WC_NO_BEST_FIT_CHARS;
  // The other code pages hold nothing beyond the 16-bit plane: a character
  // written as a surrogate pair is one character, and one '?' (Windows
  // would write one for each half).
  std::wstring collapsed;
  const auto high = [](wchar_t c) { return IS_HIGH_SURROGATE(c); };
  if (!whole_unicode && std::any_of(wide.begin(), wide.end(), high)) {
    collapsed.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
      if (IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1])) {
        collapsed += L'?';
        ++i;
      } else {
        collapsed += wide[i];
      }
    }
    wide = collapsed;
  }
  return win::Narrow(wide, code_page, flags);
}

}  // namespace

std::string NarrowCodeSet() {
  const UINT code_page = GetACP();
  for (const CodePageName& n : kNames) {
    if (n.code_page == code_page) return n.name;
  }
  return "CP" + std::to_string(code_page);
}

// Every ANSI code page writes ASCII as ASCII, so ASCII text needs no
// conversion at all.
std::string NarrowToUtf8(std::string_view text) {
  if (internal::IsAscii(text)) return std::string(text);
  return FromWide(win::Widen(text, GetACP()), CP_UTF8);
}

std::string Utf8ToNarrow(std::string_view text) {
  return Utf8ToNarrowUpTo(text, std::string::npos);
}

std::string Utf8ToNarrowUpTo(std::string_view text, size_t limit) {
  if (internal::IsAscii(text)) {
    return std::string(text.substr(0, limit == std::string::npos ? limit : limit + 1));
  }
  // Piece by piece, no sequence split (Utf8PieceEnd); the ANSI code pages
  // keep no state from one character to the next.
  constexpr size_t kPiece = 1024;
  const UINT code_page = GetACP();
  std::string result;
  size_t pos = 0;
  while (pos < text.size() && result.size() <= limit) {
    const size_t end = internal::Utf8PieceEnd(text, pos, kPiece);
    result += FromWide(win::Widen(text.substr(pos, end - pos), CP_UTF8), code_page);
    pos = end;
  }
  return result;
}

}  // namespace platform
