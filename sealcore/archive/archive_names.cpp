/*
 * Implements the naming rules declared in archive_names.h as plain scans over string_views.
 * Archive names get their suffix replaced, stored names lose every directory part, and entry names
 * are checked part by part before extraction.
 */
#include "archive/archive_names.h"

#include "platform/terminal.h"

namespace sealcore {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string ArchiveFileName(std::string_view name) {
  name = name.substr(0, kArchiveNameMax);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::string(name) + ".zip";
  // dot + 1 keeps the dot itself, so only what follows it is replaced: "a." gives "a.zip".
  return std::string(name.substr(0, dot + 1)) + "zip";
}

std::string_view StoredName(std::string_view path) {
  size_t start = 0;
  while (start < path.size() && IsSeparator(path[start])) ++start;
  path.remove_prefix(start);
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i])) last = i;
  }
  // A path ending in a separator, or made only of separators, gives an empty name.
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

bool EntryPathBelowCurrentDirectory(std::string_view stored, std::string* path) {
  if (stored.find('\0') != std::string_view::npos) return false;
  if (!stored.empty() && IsSeparator(stored[0])) return false;
  if (stored.size() >= 2 && IsAsciiLetter(stored[0]) && stored[1] == ':') return false;
  std::string result(stored);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  size_t start = 0;
  while (start <= result.size()) {
    size_t end = result.find('/', start);
    if (end == std::string::npos) end = result.size();
    // Only a part that is exactly ".." matches, so "..a" and "a.." pass. The loop's <= also checks
    // the empty part after a trailing "/".
    if (result.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  *path = std::move(result);
  return true;
}

std::string PrintableName(std::string_view name) {
  return platform::CaretNotation(name.substr(0, name.find('\0')));
}

}  // namespace sealcore
