// A small reader of zip archives on zlib alone, written from the format's
// description (APPNOTE.TXT) and sharing nothing with minizip: the judge of
// the archives our code writes where Python's zipfile and Info-ZIP cannot
// run (Windows under wine). It reads what the tests' archives hold: one
// disk, no zip64, no encryption, methods 0 (stored) and 8 (deflated).
// archive_reader_posix_test.cpp checks that it sees what Python sees.
#ifndef SEALCORE_ARCHIVE_TESTS_ZIP_READER_H
#define SEALCORE_ARCHIVE_TESTS_ZIP_READER_H

#include <cstdint>
#include <string>
#include <vector>

namespace archive_test {

struct ZipEntry {
  std::string name;  // the bytes as stored
  int method = 0;
  int version_needed = 0;
  int flags = 0;
  size_t extra_length = 0;     // of the central directory record
  std::vector<int> date_time;  // year, month, day, hour, minute, second (even)
  std::string data;            // inflated
  bool sound = false;          // local header agrees, data inflate to size and CRC
};

struct ZipArchive {
  std::string comment;
  std::vector<ZipEntry> entries;
};

// Reads every entry of the archive file at |path| through its central
// directory. False, with |why| set, when the archive's structure cannot be
// read; a damaged entry is only marked not sound.
bool ReadZip(const std::string& path, ZipArchive* archive, std::string* why);

// zip_fixtures.py's "entries" view of |archive| computed from ReadZip: one
// line per entry, and with |source| whether the entry's date is
// |source_time| in local time (year ... second, as LocalDateTime gives it)
// and whether its data equal |source_bytes|.
std::string EntriesLines(const ZipArchive& archive, bool with_source,
                         const std::vector<int>& source_time, const std::string& source_bytes);

}  // namespace archive_test

#endif
