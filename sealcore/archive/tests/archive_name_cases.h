// How a requested archive name becomes the file QENZip writes, as one table:
// archive_names_test checks every row against ArchiveFileName, and zip_test
// runs the rows marked |zipped| through ZipFile to see the file really
// written under that name, or refused.
#ifndef SEALCORE_ARCHIVE_TESTS_ARCHIVE_NAME_CASES_H
#define SEALCORE_ARCHIVE_TESTS_ARCHIVE_NAME_CASES_H

#include <string>
#include <vector>

namespace archive_test {

struct ArchiveNameCase {
  std::string requested;
  std::string adjusted;  // ArchiveFileName's answer
  bool fits;             // |adjusted| within kArchiveNameMax: written, else refused
  bool zipped;           // also run through ZipFile
};

// Everything after the last "." becomes "zip"; a name without one gets
// ".zip" appended.
inline const std::vector<ArchiveNameCase>& ExtensionCases() {
  static const std::vector<ArchiveNameCase> cases = {
      {"backup", "backup.zip", true, true},
      {"backup.dat", "backup.zip", true, false},
      {"backup.tar.gz", "backup.tar.zip", true, true},
      {"backup.jpeg", "backup.zip", true, false},
      {"out.c", "out.zip", true, true},
      {"backup.zip", "backup.zip", true, false},
      {"backup.", "backup.zip", true, false},
      {"dir/backup", "dir/backup.zip", true, false},
      {"sub/backup.zip", "sub/backup.zip", true, true},
      // The last "." may sit in a directory part; the rule still applies.
      {"v1.2/out", "v1.zip", true, false},
      {"./backup", ".zip", true, false},
      {"", ".zip", true, false},
  };
  return cases;
}

// Only the first 255 bytes of the request count, as the Windows build's
// name buffer holds them; a "." beyond them is never seen, and an adjusted
// name longer than 255 bytes does not fit. The rows under "d/" have a last
// part short enough for the file system, so only the 255-byte rule can
// refuse them.
inline const std::vector<ArchiveNameCase>& CutCases() {
  static const std::string a249 = "d/" + std::string(249, 'a');  // 251 bytes
  static const std::string a251(251, 'a');
  static const std::string f240(240, 'f');
  static const std::vector<ArchiveNameCase> cases = {
      {f240 + ".x" + std::string(100, 'g') + ".dat", f240 + ".zip", true, false},
      {a251, a251 + ".zip", true, false},
      {std::string(300, 'c') + ".dat", std::string(255, 'c') + ".zip", false, false},
      {a251 + "b.ab" + std::string(50, 'i'), a251 + "b.zip", false, false},  // "." at byte 253
      {std::string(254, 'd') + ".", std::string(254, 'd') + ".zip", false, false},
      {std::string(255, 'e') + ".dat", std::string(255, 'e') + ".zip", false, false},
      {a249, a249 + ".zip", true, true},  // 255 bytes
      {"d/" + std::string(250, 'a'), "d/" + std::string(250, 'a') + ".zip", false, true},
      {"d/" + std::string(248, 'b') + ".dat", "d/" + std::string(248, 'b') + ".zip", true, false},
      // Cut to 255 bytes, the name keeps no "." at all.
      {"d/" + std::string(300, 'c') + ".dat", "d/" + std::string(253, 'c') + ".zip", false, true},
      // The last "." comes early: in a directory part, or before the cut.
      {"d.x/" + std::string(300, 'e'), "d.zip", true, false},
      {"d/" + f240 + ".x" + std::string(100, 'g') + ".dat", "d/" + f240 + ".zip", true, false},
      {a249 + ".ab" + std::string(50, 'h'), a249 + ".zip", true, true},
      // The last "." of the cut name sits at byte 253: "zip" does not fit.
      {"d/" + std::string(251, 'i') + ".ab" + std::string(50, 'j'),
       "d/" + std::string(251, 'i') + ".zip", false, true},
  };
  return cases;
}

}  // namespace archive_test

#endif
