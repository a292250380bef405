// UTF-8 to and from the UTF-16 of Windows' wide interfaces, for the files of
// this library that call them.
#ifndef QENHTUKEY_WIDE_TEXT_H
#define QENHTUKEY_WIDE_TEXT_H

#include <string>

namespace qenhtukey {

// Invalid sequences become U+FFFD; an empty text stays empty.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace qenhtukey

#endif
