#include "platform/file_times.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Local time is the whole point of these conversions, so they run in a zone
// with daylight saving, written as a POSIX rule (no zone database needed).
class FileTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    had_tz_ = old != nullptr;
    if (old) saved_tz_ = old;
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_tz_ = false;
  std::string saved_tz_;
};

// DOS values packed by the layout of APPNOTE.TXT 4.4.6 (date word high);
// UTC instants from Python's calendar.timegm.
struct Case {
  const char* local;
  time_t utc;
  uint32_t dos;
};

const Case kCases[] = {
    {"2021-06-15 13:45:58 EDT", 1623779158, 0x52CF6DBD},
    {"2021-01-15 13:45:58 EST", 1610736358, 0x522F6DBD},
    {"1980-01-01 00:00:00 EST", 315550800, 0x00210000},
    {"2107-12-31 23:59:58 EST", 4354837198, 0xFF9FBF7D},
};

TEST_F(FileTimes, LocalTimeToDos) {
  for (const auto& c : kCases) {
    EXPECT_EQ(platform::LocalDosDateTime(c.utc), c.dos) << c.local;
    // DOS keeps seconds in steps of two; an odd second rounds down.
    EXPECT_EQ(platform::LocalDosDateTime(c.utc + 1), c.dos) << c.local << " + 1 s";
  }
}

TEST_F(FileTimes, DosToLocalTime) {
  for (const auto& c : kCases) {
    time_t t = 0;
    ASSERT_TRUE(platform::DosDateTimeToTime(c.dos, &t)) << c.local;
    EXPECT_EQ(t, c.utc) << c.local;
  }
}

TEST_F(FileTimes, YearsOutsideTheDosRangeGiveZero) {
  EXPECT_EQ(platform::LocalDosDateTime(315550799), 0u);   // 1979-12-31 23:59:59 EST
  EXPECT_EQ(platform::LocalDosDateTime(4354837200), 0u);  // 2108-01-01 00:00:00 EST
  EXPECT_EQ(platform::LocalDosDateTime(0), 0u);
}

TEST_F(FileTimes, FileDateFollowsTheModificationTime) {
  char path[] = "/tmp/sealkit-file-times-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(platform::SetModificationTime(fd, kCases[0].utc + 1));
  EXPECT_EQ(platform::FileDosDateTime(path), kCases[0].dos);
  close(fd);
  unlink(path);
  EXPECT_EQ(platform::FileDosDateTime(path), 0u) << "a missing file has no date";
}

}  // namespace
