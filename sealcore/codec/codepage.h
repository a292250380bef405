// The record's narrow text ("ANSI") and the document's UTF-8.
#ifndef SEALCORE_CODEC_CODEPAGE_H
#define SEALCORE_CODEC_CODEPAGE_H

#include <cstddef>

#include "sealcore.h"

namespace sealcore {

// Converts the zero-terminated narrow |text| to UTF-8. Returns the UTF-8 size
// including its terminator, or 0 for a null or empty |text|. With a non-null
// |out| and a non-zero |outSize|: writes the text and its terminator when they
// fit, else writes nothing and returns 0.
size_t AnsiToUtf8(const char* text, char* out, size_t outSize);

// Converts the zero-terminated UTF-8 user name |text| to the narrow code set.
// Returns the narrow size including its terminator (0 for a null |text|) and
// writes the text and terminator to |out| only when the text has at most
// SEALCORE_NAME_MAX_BYTES bytes. A text too long to be kept is converted
// only until that shows: the result is then some size over
// SEALCORE_NAME_MAX_BYTES + 1, not necessarily the whole size.
size_t Utf8ToAnsi(const char* text, char* out);

}  // namespace sealcore

#endif
