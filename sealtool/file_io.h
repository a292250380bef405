// Whole-file input and output for sealtool, with "-" for standard input and
// standard output.
#ifndef SEALTOOL_FILE_IO_H
#define SEALTOOL_FILE_IO_H

#include <cstddef>
#include <string>
#include <vector>

namespace sealtool {

using Bytes = std::vector<unsigned char>;

// The name that messages use for the input |path| ("-": standard input).
std::string DisplayName(const std::string& path);

// Reads the whole of |path| ("-": standard input). A Failure names the file
// and the reason; so does a file over |max_size| bytes (|what| says what the
// file was meant to be, e.g. "image").
Bytes ReadInput(const std::string& path, size_t max_size, const std::string& what);

// How WriteOutput treats an existing file.
enum class Overwrite { kRefuse, kReplace };

// Fails unless |path| may be written: "-", a name that does not exist yet,
// or, with Overwrite::kReplace, a regular file or a symbolic link to one (a
// device, a FIFO, a folder or a link that leads nowhere is refused). Commands
// call it before they ask for anything, so that nobody types a password for
// nothing.
void CheckOutput(const std::string& path, Overwrite overwrite);

// Writes |data| to |path| ("-": standard output), crash-safely through
// platform/atomic_file.h: a new file (mode 0600 when |private_file|, as it
// holds a password, else 0666, less the umask) appears whole or not at all,
// and with Overwrite::kRefuse an existing name is never replaced, even one
// that appears meanwhile. With Overwrite::kReplace an existing regular file
// gets the new content and keeps its owner, group and permission bits (a
// read-only file, or one whose owner cannot be kept, is refused); a symbolic
// link keeps pointing at the file it names; anything but a regular file is
// refused without being opened.
void WriteOutput(const std::string& path, const unsigned char* data, size_t size,
                 Overwrite overwrite, bool private_file = false);
inline void WriteOutput(const std::string& path, const Bytes& data, Overwrite overwrite,
                        bool private_file = false) {
  WriteOutput(path, data.data(), data.size(), overwrite, private_file);
}

}  // namespace sealtool

#endif
