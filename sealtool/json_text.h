// Writing JSON values by hand: sealtool's JSON is one small flat object.
#ifndef SEALTOOL_JSON_TEXT_H
#define SEALTOOL_JSON_TEXT_H

#include <string>

namespace sealtool {

// |utf8| as a JSON string literal, quotes included. Control characters,
// quotes and backslashes are escaped; bytes that are not valid UTF-8 become
// U+FFFD, so the result is always valid JSON.
std::string JsonString(const std::string& utf8);

}  // namespace sealtool

#endif
