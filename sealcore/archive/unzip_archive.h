// Extracting every entry of a zip archive into the current directory.
#ifndef SEALCORE_ARCHIVE_UNZIP_ARCHIVE_H
#define SEALCORE_ARCHIVE_UNZIP_ARCHIVE_H

namespace sealcore {

// Opens |archive_name| (or, failing that, |archive_name| with ".zip"
// appended) and extracts its entries below the current directory, reporting
// progress and failures as lines on standard output. The contract, lines
// included, is QENUnzip's in sealcore.h.
void UnzipArchive(const char* archive_name);

}  // namespace sealcore

#endif
