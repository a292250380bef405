// Storing one file in a new zip archive.
#ifndef SEALCORE_ARCHIVE_ZIP_FILE_H
#define SEALCORE_ARCHIVE_ZIP_FILE_H

namespace sealcore {

// Writes the archive ArchiveFileName(archive_name) holding the file |path|
// as its only entry, and reports progress and failures as lines on standard
// output. The contract, lines included, is QENZip's in sealcore.h.
void ZipFile(const char* path, const char* archive_name);

}  // namespace sealcore

#endif
