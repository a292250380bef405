// Texts from samples and devices made safe to print: a sample is anyone's
// file, and its texts may hold any byte.
#ifndef SEALTOOL_OUTPUT_TEXT_H
#define SEALTOOL_OUTPUT_TEXT_H

#include <string>

namespace sealtool {

// |utf8| as a JSON string literal, quotes included. Control characters,
// quotes and backslashes are escaped; bytes that are not valid UTF-8 become
// U+FFFD, so the result is always valid JSON.
std::string JsonString(const std::string& utf8);

// |text| for a terminal: control bytes (below 0x20, and 0x7F) in caret form
// ("^[" for ESC, "^?" for DEL), so that no text can move the cursor, change
// colours or forge lines; every other byte as it is.
std::string CaretText(const std::string& text);

}  // namespace sealtool

#endif
