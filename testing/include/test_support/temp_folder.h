// A new, empty folder of the test's own below the system's folder for
// temporary files (TMPDIR on POSIX systems, GetTempPath on Windows).
#ifndef SEALKIT_TESTING_TEST_SUPPORT_TEMP_FOLDER_H
#define SEALKIT_TESTING_TEST_SUPPORT_TEMP_FOLDER_H

#include <filesystem>
#include <string>

namespace test_support {

// Makes the folder |prefix| followed by random letters, one that did not
// exist before, and returns its absolute path; throws
// std::filesystem::filesystem_error when none can be made.
std::filesystem::path MakeTempFolder(const std::string& prefix);

}  // namespace test_support

#endif
