// The few pieces of PDF syntax the update writes itself: numbers, text
// strings, dates. Everything is locale-independent, since a host may have
// set a locale whose decimal mark is a comma.
#ifndef SEALSTAMP_PDF_SYNTAX_H
#define SEALSTAMP_PDF_SYNTAX_H

#include <cstdint>
#include <ctime>
#include <string>

namespace sealstamp {

// |value| with at most four decimals, trailing zeros dropped ("12.5", "-3",
// "0.0001"); never an exponent.
std::string FormatNumber(double value);

// True when |text| is well-formed UTF-8 (no surrogates, no overlong forms).
bool IsUtf8(const std::string& text);

// |text| (UTF-8, checked by the caller) as a PDF text string: a literal
// string when it is printable ASCII, else UTF-16BE with a byte order mark
// written in hex.
std::string TextString(const std::string& text);

// The PDF date of |time| in UTC: "(D:YYYYMMDDHHmmSS+00'00')".
std::string DateString(std::time_t time);

// |data| as upper-case hex digits.
std::string Hex(const unsigned char* data, size_t size);

}  // namespace sealstamp

#endif
