// Opening files the way the archive code needs on every platform.
//
// Extraction writes names that come from an archive, i.e. from whoever made
// it. The functions below resolve such a name one directory at a time below
// the current directory and never follow a symbolic link on the way, so a
// link planted in the tree (or one that appears between two calls) cannot
// carry a write to somewhere else.
#ifndef SEALKIT_PLATFORM_FILE_ACCESS_H
#define SEALKIT_PLATFORM_FILE_ACCESS_H

#include <cstdio>
#include <string>

namespace platform {

// fopen(path, "rb") that also fails (errno EISDIR) on a directory, as the
// C library does on Windows; glibc would open it and fail on the first read.
FILE* OpenFileForReading(const char* path);

// Opens |path|, a relative name with "/" between its parts, for writing below
// the current directory, creating the file or truncating an existing one
// (mode 0666 less the umask for a new file). A symbolic link anywhere in the
// path, the last part included, makes the call fail, as does a ".." part or
// an existing object that is not a regular file (a FIFO, a device). An
// existing file with other hard links is replaced by a new file rather than
// written through, since another of its names may lie elsewhere.
//
// With |make_directories| false, every directory on the way must exist. With
// it true, a missing one is created (mode 0777 less the umask). A level that
// cannot be made or entered (creation refused, a file or a symbolic link in
// its place) is passed over; then the next level has no parent, so
// |*failed_directory| receives the path up to that next level and the call
// fails. When the failing level is the last directory, nothing is reported
// and the failure shows as the open's own.
//
// Returns a file descriptor, or -1 with errno set.
int OpenBelowCurrentDirectory(const std::string& path, bool make_directories,
                              std::string* failed_directory);

// Creates the directory |path| (one level, trailing "/" allowed) below the
// current directory, mode 0777 less the umask, under the same rules for
// links and ".." as OpenBelowCurrentDirectory. Returns 0, or -1 with errno
// set (EEXIST when it is there already).
int MakeDirectoryBelowCurrentDirectory(const std::string& path);

}  // namespace platform

#endif
