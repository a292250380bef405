// The checks before a password change, without widgets: their order, that
// each text is asked for only when its check is reached, and that passwords
// are compared as the bytes given.
#include "password_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample_files.h"
#include "sign_sample_file.h"

namespace {

using testing_samples::EncodeSample;
using testing_samples::TempFolder;
using testing_samples::WriteFile;

// One row of the table: the four texts, the outcome, and how many texts may be fetched, always
// counted from the first, so 3 means path, old and new but never the confirmation.
struct Case {
  const char* name;
  std::string path;  // "" none, "a" the sample, "x" a missing file
  std::string old_password, new_password, confirmation;
  PasswordCheck expected;
  int texts_asked;  // how many of the four texts were fetched
};

// The stored PIN of sample "a", and the correct old password in every row that gets past the
// old-password checks.
const std::string kPin = "p\377w";  // not UTF-8: as create stores it from a byte
// One byte over the 20-byte limit, for both the old and the new password.
const std::string kLong(21, 'x');

const Case kCases[] = {
    {"no path", "", "", "", "", PasswordCheck::kNoPath, 1},
    {"unreadable", "x", "", "", "", PasswordCheck::kSampleUnreadable, 1},
    {"no old password", "a", "", "", "", PasswordCheck::kNoOldPassword, 2},
    {"old too long", "a", kLong, "", "", PasswordCheck::kOldTooLong, 2},
    {"old wrong", "a", "pw", "", "", PasswordCheck::kOldWrong, 2},
    {"old differs in case", "a", "P\377W", "", "", PasswordCheck::kOldWrong, 2},
    {"old with more behind a zero", "a", kPin + std::string("\0x", 2), "", "",
     PasswordCheck::kOldWrong, 2},
    {"old cut at a zero", "a", std::string("p\0", 2), "", "", PasswordCheck::kOldWrong, 2},
    {"no new password", "a", kPin, "", "", PasswordCheck::kNoNewPassword, 3},
    {"new too long", "a", kPin, kLong, "", PasswordCheck::kNewTooLong, 3},
    {"new with a zero", "a", kPin, std::string("ab\0cd", 5), "", PasswordCheck::kNewHasZeroByte,
     3},
    {"new same as old", "a", kPin, kPin, "", PasswordCheck::kNewSameAsOld, 3},
    {"no confirmation", "a", kPin, "new", "", PasswordCheck::kNoConfirmation, 4},
    {"confirmation differs", "a", kPin, "new", "New", PasswordCheck::kConfirmationDiffers, 4},
    {"passed", "a", kPin, "\377\376", "\377\376", PasswordCheck::kPassed, 4},
    {"passed at 20 bytes", "a", kPin, std::string(20, 'n'), std::string(20, 'n'),
     PasswordCheck::kPassed, 4},
};

TEST(PasswordCheck, RunsTheChecksInOrder) {
  TempFolder dir;
  WriteFile(dir / "a", EncodeSample("u", kPin));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<int> asked;
    // An empty path stays empty so the kNoPath row sees no text; other names are placed in the
    // temporary folder, where "x" does not exist.
    const std::string path = c.path.empty() ? "" : (dir / c.path).string();
    const PasswordChangeTexts texts = {
        [&] { asked.push_back(0); return path; },
        [&] { asked.push_back(1); return c.old_password; },
        [&] { asked.push_back(2); return c.new_password; },
        [&] { asked.push_back(3); return c.confirmation; }};
    // A fresh sample and loaded = false for each row, so every row that reaches the sample check
    // reads the file itself.
    CSignSampleFile sample;
    bool loaded = false;
    std::string new_password = "unset";
    EXPECT_EQ(CheckPasswordChange(texts, &sample, &loaded, &new_password), c.expected);
    std::vector<int> expected_asked;
    for (int i = 0; i < c.texts_asked; ++i) expected_asked.push_back(i);
    EXPECT_EQ(asked, expected_asked);
    // The sample counts as loaded exactly when a second text was asked; e.g. the unreadable row
    // asks for only one and must leave loaded false.
    EXPECT_EQ(loaded, c.texts_asked > 1);
    // The out-parameter is written only on kPassed; otherwise it keeps its marker.
    EXPECT_EQ(new_password, c.expected == PasswordCheck::kPassed ? c.new_password : "unset");
    // Every failure has a message and kPassed has none.
    EXPECT_NE(std::string(PasswordCheckText(c.expected)).empty(),
              c.expected != PasswordCheck::kPassed);
  }
}

// The dialog reads the sample once and checks again on every press.
TEST(PasswordCheck, ALoadedSampleIsNotReadAgain) {
  TempFolder dir;
  WriteFile(dir / "a", EncodeSample("u", "old"));
  CSignSampleFile sample;
  bool loaded = false;
  const PasswordChangeTexts texts = {[&] { return (dir / "a").string(); },
                                     [] { return std::string("old"); },
                                     [] { return std::string("new"); },
                                     [] { return std::string("new"); }};
  ASSERT_EQ(CheckPasswordChange(texts, &sample, &loaded), PasswordCheck::kPassed);
  ASSERT_TRUE(loaded);
  // The file now fails to parse, so kPassed below shows that the second run skipped Open and
  // compared against the record read the first time.
  WriteFile(dir / "a", "no longer a sample");
  EXPECT_EQ(CheckPasswordChange(texts, &sample, &loaded), PasswordCheck::kPassed);
}

}  // namespace
