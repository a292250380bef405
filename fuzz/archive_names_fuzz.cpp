// The naming rules of the archive functions on any bytes, checked against
// properties stated without their code: the archive name (cut to its
// buffer, extension replaced or appended), the stored bare name, the
// confinement of entry paths, and the names as lines show them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "archive/archive_names.h"

namespace {

using namespace sealcore;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

void CheckArchiveFileName(std::string_view name) {
  const std::string result = ArchiveFileName(name);
  const std::string_view cut = name.substr(0, kArchiveNameMax);
  // Ends in ".zip"; what comes before it is the cut name less at most one
  // extension, which starts at its last ".".
  if (result.size() < 4 || result.compare(result.size() - 4, 4, ".zip") != 0) std::abort();
  const std::string_view stem = std::string_view(result).substr(0, result.size() - 4);
  if (cut.substr(0, stem.size()) != stem) std::abort();
  const std::string_view dropped = cut.substr(stem.size());
  if (!dropped.empty() && (dropped[0] != '.' || dropped.find('.', 1) != std::string_view::npos)) {
    std::abort();
  }
  if (dropped.empty() && cut.find('.') != std::string_view::npos) std::abort();
  // Bytes past the buffer never count, and a name the rule made is kept.
  if (name.size() > kArchiveNameMax && ArchiveFileName(cut) != result) std::abort();
  if (result.size() <= kArchiveNameMax && ArchiveFileName(result) != result) std::abort();
}

void CheckStoredName(std::string_view path) {
  const std::string_view stored = StoredName(path);
  if (stored.size() > path.size()) std::abort();
  if (path.substr(path.size() - stored.size()) != stored) std::abort();
  for (const char c : stored) {
    if (IsSeparator(c)) std::abort();
  }
  const size_t before = path.size() - stored.size();
  if (before > 0 && !IsSeparator(path[before - 1])) std::abort();
}

void CheckEntryPath(std::string_view stored) {
  // Unsafe by its own reading: absolute, a drive, a ".." part, a zero byte.
  bool unsafe = stored.find('\0') != std::string_view::npos;
  if (!stored.empty() && IsSeparator(stored[0])) unsafe = true;
  if (stored.size() >= 2 && stored[1] == ':' &&
      ((stored[0] | 0x20) >= 'a' && (stored[0] | 0x20) <= 'z')) {
    unsafe = true;
  }
  size_t start = 0;
  for (size_t i = 0; i <= stored.size(); ++i) {
    if (i == stored.size() || IsSeparator(stored[i])) {
      if (stored.substr(start, i - start) == "..") unsafe = true;
      start = i + 1;
    }
  }
  std::string path = "unchanged";
  const bool ok = EntryPathBelowCurrentDirectory(stored, &path);
  if (ok == unsafe) std::abort();
  if (!ok) {
    if (path != "unchanged") std::abort();
    return;
  }
  if (path.size() != stored.size()) std::abort();
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != (stored[i] == '\\' ? '/' : stored[i])) std::abort();
  }
}

void CheckPrintableName(std::string_view name) {
  const std::string shown = PrintableName(name);
  const std::string_view kept = name.substr(0, name.find('\0'));
  size_t controls = 0;
  for (const char c : kept) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) ++controls;
  }
  if (shown.size() != kept.size() + controls) std::abort();
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckArchiveFileName(text);
  CheckStoredName(text);
  CheckEntryPath(text);
  CheckPrintableName(text);
  return 0;
}
