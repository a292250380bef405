// The naming rules of the archive functions: how a requested archive name
// becomes the file that is written, what name a file is stored under, and
// which stored names may be written below the current directory.
#ifndef SEALCORE_ARCHIVE_ARCHIVE_NAMES_H
#define SEALCORE_ARCHIVE_ARCHIVE_NAMES_H

#include <cstddef>
#include <string>
#include <string_view>

#include "sealcore.h"

namespace sealcore {

// Longest archive name accepted: what a 256-byte name buffer holds with its
// terminating zero, the limit hosts of the Windows build already live with.
constexpr size_t kArchiveNameMax = QEN_ARCHIVE_NAME_MAX;

// The archive's file name for a requested |name|. The name is first cut to
// kArchiveNameMax bytes, as the Windows build's 256-byte buffer holds it, so
// that the same request names the same archive there and here; then
// everything after the last "." of what is left (directory parts included)
// becomes "zip", and a name without "." gets ".zip" appended. So
// "backup.tar.gz" gives "backup.tar.zip" and "a.d/b" gives "a.zip". The
// result may exceed kArchiveNameMax; callers refuse it.
std::string ArchiveFileName(std::string_view name);

// The name a file is stored under in an archive: |path| without leading "/"
// or "\" and without any directory part, either separator counting.
std::string_view StoredName(std::string_view path);

// Sets |*path| to the relative path that the entry named |stored| is written
// to, with "\" turned into "/" (archives made on Windows use either), and
// returns true. Returns false, leaving |*path| alone, when writing the entry
// could reach outside the current directory: the name is absolute ("/x",
// "\x"), starts with a drive ("C:"), has a ".." part, or holds a zero byte
// (|stored| is the name as the archive records it, with its full length).
bool EntryPathBelowCurrentDirectory(std::string_view stored, std::string* path);

// |name|, an entry's name as the archive records it, as the lines show it:
// cut at a zero byte, as a C string ends, and with control bytes in caret
// form (a newline as "^J", DEL as "^?", as Info-ZIP shows them), so that a
// name can neither forge nor break up a line. Bytes from 0x80 up belong to
// the user's code set and pass unchanged.
std::string PrintableName(std::string_view name);

}  // namespace sealcore

#endif
