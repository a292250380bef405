// What a name stands for before sealtool writes to it, and whether standard
// input is a folder: the questions file_io.cpp asks of the system.
#ifndef SEALTOOL_PATH_KIND_H
#define SEALTOOL_PATH_KIND_H

#include <string>

namespace sealtool {

enum class PathKind {
  kNone,     // nothing has the name
  kRegular,  // a regular file (through symbolic links, which stay)
  kOther,    // a folder, a device, a FIFO, a link that leads nowhere
};

// What |path| (narrow; on Windows in the ANSI code page) names, its links
// followed: a link to nowhere is kOther, not kNone.
PathKind KindOfPath(const std::string& path);

// True when standard input is a folder (a shell's "< dir" on POSIX
// systems); reading it would fail only later, with a less clear error.
bool StandardInputIsFolder();

}  // namespace sealtool

#endif
