#include "platform/message_box.h"

#include <cstdio>
#include <string>

namespace platform {

void ShowMessageBox(const char* text, const char* caption) {
  std::string line;
  try {
    line.append(caption ? caption : "").append(": ").append(text ? text : "").push_back('\n');
  } catch (...) {
    return;  // No memory for the line: a lost message beats an exception into C code.
  }
  // stdio locks the stream for the whole fwrite, which keeps the line whole.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
