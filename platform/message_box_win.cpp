#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/message_box.h"
#include "win_support.h"

namespace platform {
namespace {

// A service's window station shows nothing, and a box there would wait for
// ever for a click no one can give.
bool CanShowWindows() {
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                 &needed)) {
    return true;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// What a library without a window does on Linux, and the fallback here.
void WriteLine(const char* text, const char* caption) {
  std::string line;
  try {
    line.append(caption ? caption : "").append(": ").append(text ? text : "").push_back('\n');
  } catch (...) {
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void ShowMessageBox(const char* text, const char* caption) {
  if (CanShowWindows()) {
    try {
      const std::wstring wide_text = win::Widen(text ? text : "", CP_UTF8);
      const std::wstring wide_caption = win::Widen(caption ? caption : "", CP_UTF8);
      // Modal to the caller's active window, if it has one, as the
      // framework's message boxes are.
      const int answer = MessageBoxW(GetActiveWindow(), wide_text.c_str(), wide_caption.c_str(),
                                     MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
      if (answer > 0) return;
    } catch (...) {
      // No memory for the wide text: the line below needs less.
    }
  }
  WriteLine(text, caption);
}

}  // namespace platform
