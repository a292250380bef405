// Texts from samples and devices made safe to print: a sample is anyone's
// file, and its texts may hold any byte.
#ifndef SEALTOOL_OUTPUT_TEXT_H
#define SEALTOOL_OUTPUT_TEXT_H

#include <string>

namespace sealtool {

// |utf8| as a JSON string literal, quotes included. Control characters (C0,
// DEL and the C1 range U+0080..U+009F), quotes and backslashes are escaped;
// bytes that are not valid UTF-8 become U+FFFD, so the result is always
// valid JSON and never holds a control a terminal would act on.
std::string JsonString(const std::string& utf8);

// |utf8| for a terminal, so that no text can move the cursor, change colours
// or forge lines:
// - C0 controls and DEL in caret form ("^[" for ESC, "^?" for DEL);
// - C1 controls (U+0080..U+009F; U+009B is a one-character CSI) as cat -v
//   shows them: "M-" and the caret form of the character 0x80 below
//   ("M-^[" for U+009B, "M-^@" for U+0080);
// - each byte that is not part of valid UTF-8 as "\x" and two lower-case
//   hex digits ("\xff");
// every other character as it is. The form is for reading, not reversible:
// a text may hold "^[" or "\xff" itself.
std::string CaretText(const std::string& utf8);

// CaretText for |text| in the user's narrow code set (platform/codepage.h),
// the result in that code set. In a code set other than UTF-8 the text is
// read into characters first, so that C1 controls in any encoding are
// caught; a byte not valid there shows as that code set's form of U+FFFD
// (or "?" where it has none).
std::string NarrowCaretText(const std::string& text);

}  // namespace sealtool

#endif
