// Replacing a file's content so that a crash never leaves it half written.
//
// Windows programs rewrite files in place; a power cut or a killed process in
// the middle then leaves a truncated file. Here the new content goes to a new
// file in the same folder, unseen until it is complete (see StagedFile in
// platform/file_access.h), is flushed to the disk and then takes the name in
// one step, so a reader sees either the old content or the new one, never a
// mixture. A killed process leaves no half-written copy behind; one killed in
// the instant between naming the new file and renaming it over the target
// leaves that complete copy under a hidden ".sealkit-" name.
//
// What a caller may notice: the folder must be writable, not only the file;
// the file gets a new inode, so its other hard links keep the old content;
// owner, group and permission bits stay (a file whose owner or group the
// caller could not give it is refused with EPERM), and a symbolic link keeps
// pointing at the file it names. Only regular files are replaced, and never
// one without any write permission bit (EACCES), also for root.
//
// On Windows (see StagedFile for the whole of it): the replacement keeps the
// target's DACL and its hidden and system attributes, its owner becomes the
// caller, a file with the read-only attribute is refused with EACCES and
// one that another program holds open without delete sharing with EBUSY;
// a symbolic link keeps pointing at the file it names there too. Paths are
// in the ANSI code page. A mode that gives group and others nothing makes a
// new file that only the caller's user may open.
#ifndef SEALKIT_PLATFORM_ATOMIC_FILE_H
#define SEALKIT_PLATFORM_ATOMIC_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

// ReplaceFileAtomically makes the existing regular file at |path| (a narrow
// file-system path) hold exactly the |size| bytes at |data|.
//
// Returns true on success. Returns false, with errno set, when any step
// fails; the target is then exactly as it was and nothing else remains (a
// process killed inside the final rename may leave a complete ".sealkit-"
// file).
// A target that does not exist, or that goes away before the new content
// takes its place, fails with ENOENT and is not made anew; a directory fails
// with EISDIR; anything else that is not a regular file (a FIFO, a device, a
// symbolic link that leads nowhere) with EINVAL, without being opened.
// |data| may be null only when |size| is 0.
bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size);

// CreateFileAtomically makes a new file at |path| holding exactly the |size|
// bytes at |data|, with permission bits |mode| less the umask. The file
// appears whole or not at all, and a name that exists (a file, a folder, a
// symbolic link, even one that points nowhere), also one that appears during
// the call, is never replaced.
//
// Returns true on success. Returns false, with errno set (EEXIST when the
// name is taken), when any step fails; nothing remains. |data| may be null
// only when |size| is 0.
bool CreateFileAtomically(const std::string& path, const void* data, size_t size, mode_t mode);

// CreateOrReplaceFileAtomically is CreateFileAtomically when nothing has the
// name |path| and ReplaceFileAtomically when a regular file has it (reached
// through symbolic links, which stay); any other kind of object under the
// name is refused as ReplaceFileAtomically refuses it.
bool CreateOrReplaceFileAtomically(const std::string& path, const void* data, size_t size,
                                   mode_t mode);

}  // namespace platform

#endif
