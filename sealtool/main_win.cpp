#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "entry.h"

namespace {

// |wide| in the ANSI code page, the narrow text the libraries take names and
// texts in; false when the code page lacks one of its characters, which
// would otherwise become '?' (or a look-alike) and name another file.
bool ToAnsi(const wchar_t* wide, std::string* ansi) {
  ansi->clear();
  if (*wide == L'\0') return true;
  BOOL lossy = FALSE;
  const UINT page = GetACP();
  // UTF-8 (65001) takes no flags and cannot lose a character.
  const DWORD flags = page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* lost = page == CP_UTF8 ? nullptr : &lossy;
  const int size = WideCharToMultiByte(page, flags, wide, -1, nullptr, 0, nullptr, lost);
  if (size <= 0 || lossy) return false;
  ansi->resize(static_cast<size_t>(size));
  if (WideCharToMultiByte(page, flags, wide, -1, ansi->data(), size, nullptr, lost) != size ||
      lossy) {
    return false;
  }
  ansi->pop_back();  // the terminating zero
  return true;
}

}  // namespace

// The command line comes as UTF-16 (the C library's narrow argv would have
// replaced what the ANSI code page lacks without saying so), and standard
// input and output carry bytes: in the C library's text mode a read would
// end at ^Z and turn CR-LF into LF, and a write would turn LF into CR-LF,
// spoiling binary samples and DER certificates.
int main() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    std::fputs("sealtool: cannot read the command line\n", stderr);
    return sealtool::kExitFailure;
  }
  std::vector<std::string> arguments(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (!ToAnsi(wide[i], &arguments[static_cast<size_t>(i)])) {
      std::fprintf(stderr,
                   "sealtool: argument %d holds characters that the ANSI code page (%u) "
                   "cannot hold\n",
                   i, GetACP());
      LocalFree(wide);
      return sealtool::kExitUsage;
    }
  }
  LocalFree(wide);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return sealtool::RunSealtool(count, argv.data());
}
