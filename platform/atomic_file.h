// Replacing a file's content so that a crash never leaves it half written.
//
// Windows programs rewrite files in place; a power cut or a killed process in
// the middle then leaves a truncated file. Here the new content goes to a
// temporary file in the same folder, is flushed to the disk and is renamed
// over the old file in one step, so a reader sees either the old content or
// the new one, never a mixture.
#ifndef SEALKIT_PLATFORM_ATOMIC_FILE_H
#define SEALKIT_PLATFORM_ATOMIC_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

// ReplaceFileAtomically makes the file at |path| (a narrow file-system path)
// hold exactly the |size| bytes at |data|.
//
// The bytes are written to a new file ".NAME.XXXXXX" beside the target (after
// following symbolic links, so a link keeps pointing at the sample), flushed
// with fsync, given the old file's permission bits (or 0666 less the umask
// for a new file), and renamed over the target; the folder is flushed too.
// Owner and group are those of the writing user.
//
// Returns true on success. Returns false, with errno set, when any step
// fails; the target is then exactly as it was and the temporary file is
// gone. |data| may be null only when |size| is 0.
bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size);

// CreateFileAtomically makes a new file at |path| holding exactly the |size|
// bytes at |data|, with permission bits |mode| less the umask. The bytes go
// to a temporary file beside it first, flushed with fsync, which then takes
// the name with link(): the file appears whole or not at all, and a name that
// exists (a file, a folder, a symbolic link, even one that points nowhere),
// also one that appears during the call, is never replaced.
//
// Returns true on success. Returns false, with errno set (EEXIST when the
// name is taken), when any step fails; no temporary file remains. File
// systems without hard links (EPERM from link()) cannot take new files this
// way. |data| may be null only when |size| is 0.
bool CreateFileAtomically(const std::string& path, const void* data, size_t size, mode_t mode);

}  // namespace platform

#endif
