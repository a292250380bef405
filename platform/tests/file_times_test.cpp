/*
 * Tests the conversion between time_t instants and packed DOS date-time words in US Eastern local
 * time, in both directions. It also checks that impossible fields and years outside the DOS range
 * are refused, and that a file's modification time comes back as a DOS word. The fixture switches
 * the process into the Eastern zone before each test and switches back afterwards. Every expected
 * value depends on that zone, so a test is skipped rather than run elsewhere.
 */
#include "platform/file_times.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "test_support/eastern_time.h"

namespace {
namespace fs = std::filesystem;

// Local time is the whole point of these conversions, so they run in a zone
// with daylight saving.
class FileTimes : public ::testing::Test {
 protected:
  // Skipping, not failing, when the zone cannot be entered keeps a host without that zone from
  // reporting false mismatches.
  void SetUp() override {
    std::string why;
    entered_ = test_support::EnterEasternTime(&why);
    if (!entered_) GTEST_SKIP() << why;
  }
  // TearDown still runs after GTEST_SKIP, so it leaves the zone only if SetUp actually entered it.
  void TearDown() override {
    if (entered_) test_support::LeaveEasternTime();
  }

 private:
  // Records whether SetUp switched zones, for TearDown.
  bool entered_ = false;
};

// DOS values packed by the layout of APPNOTE.TXT 4.4.6 (date word high);
// UTC instants from Python's calendar.timegm.
struct Case {
  const char* local;
  time_t utc;
  uint32_t dos;
};

// The first two rows share a wall-clock time in summer and winter, so their UTC instants differ by
// the one-hour daylight offset plus the days between. The last two rows are the earliest and
// latest moments DOS can hold: 1980-01-01 00:00 EST is 315550800, five hours past UTC midnight.
// 2107 is 1980 plus 127, the largest 7-bit year field, and 58 is its last even second.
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

// Packs the fields as DOS lays them out, with no masking. The high word holds 7 bits of years
// since 1980, 4 of month and 5 of day. The low word holds 5 of hour, 6 of minute and 5 of seconds
// halved. For example, Dos(2021, 6, 15, 12, 0, 0) gives high word 41<<9 | 6<<5 | 15 = 0x52CF and
// low word 12<<11 = 0x6000.
constexpr uint32_t Dos(int year, int month, int day, int hour, int minute, int seconds_field) {
  return static_cast<uint32_t>(((year - 1980) << 9 | month << 5 | day) << 16 |
                               (hour << 11 | minute << 5 | seconds_field));
}

// 2020 is divisible by 4 and 2000 by 400, so both have a 29 February, unlike 2100 among the
// refused cases.
TEST_F(FileTimes, LeapDaysAreDates) {
  const Case cases[] = {
      {"2020-02-29 12:00:00 EST", 1582995600, 0x505D6000},
      {"2000-02-29 12:00:00 EST", 951843600, 0x285D6000},
  };
  for (const auto& c : cases) {
    time_t t = 0;
    ASSERT_TRUE(platform::DosDateTimeToTime(c.dos, &t)) << c.local;
    EXPECT_EQ(t, c.utc) << c.local;
  }
}

// A field out of range names no moment; mktime would quietly move it to
// another date (30 February to 2 March), so the conversion refuses it.
TEST_F(FileTimes, InvalidFieldsGiveNoTime) {
  const struct {
    const char* what;
    uint32_t dos;
  } cases[] = {
      {"all zero", 0},
      {"day 0", Dos(2021, 6, 0, 12, 0, 0)},
      {"30 February", Dos(2020, 2, 30, 12, 0, 0)},
      {"29 February, no leap year", Dos(2021, 2, 29, 12, 0, 0)},
      {"29 February 2100", Dos(2100, 2, 29, 12, 0, 0)},
      {"31 April", Dos(2021, 4, 31, 12, 0, 0)},
      {"31 June", Dos(2021, 6, 31, 12, 0, 0)},
      {"month 0", Dos(2021, 0, 15, 12, 0, 0)},
      {"month 13", Dos(2021, 13, 15, 12, 0, 0)},
      {"month 15", Dos(2021, 15, 15, 12, 0, 0)},
      {"hour 24", Dos(2021, 6, 15, 24, 0, 0)},
      {"hour 31", Dos(2021, 6, 15, 31, 0, 0)},
      {"minute 60", Dos(2021, 6, 15, 12, 60, 0)},
      {"minute 63", Dos(2021, 6, 15, 12, 63, 0)},
      {"seconds field 30", Dos(2021, 6, 15, 12, 0, 30)},
      {"seconds field 31", Dos(2021, 6, 15, 12, 0, 31)},
  };
  // The 12345 sentinel shows that a refused word never writes the output.
  for (const auto& c : cases) {
    time_t t = 12345;
    EXPECT_FALSE(platform::DosDateTimeToTime(c.dos, &t)) << c.what;
    EXPECT_EQ(t, 12345) << c.what << ": the output is left alone";
  }
  time_t t = 0;
  // These are the valid edges: 30 June ends a 30-day month, and seconds field 29 means 58 seconds.
  EXPECT_TRUE(platform::DosDateTimeToTime(Dos(2021, 6, 30, 23, 59, 29), &t));
  EXPECT_TRUE(platform::DosDateTimeToTime(Dos(2021, 12, 31, 0, 0, 0), &t));
}

TEST_F(FileTimes, YearsOutsideTheDosRangeGiveZero) {
  // Instant 0 is 19:00 on 31 December 1969 in Eastern time, well before 1980, so the third check
  // also gives zero.
  EXPECT_EQ(platform::LocalDosDateTime(315550799), 0u);   // 1979-12-31 23:59:59 EST
  EXPECT_EQ(platform::LocalDosDateTime(4354837200), 0u);  // 2108-01-01 00:00:00 EST
  EXPECT_EQ(platform::LocalDosDateTime(0), 0u);
}

TEST_F(FileTimes, FileDateFollowsTheModificationTime) {
  // A random suffix keeps parallel runs from sharing one file.
  const fs::path path =
      fs::temp_directory_path() / ("sealkit-file-times-" + std::to_string(std::random_device{}()));
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // Setting the time through the open descriptor, one odd second past the case, also checks that
  // the file's date rounds down to the even second.
  ASSERT_TRUE(platform::SetModificationTime(fileno(file), kCases[0].utc + 1));
  std::fclose(file);
  EXPECT_EQ(platform::FileDosDateTime(path.string().c_str()), kCases[0].dos);
  fs::remove(path);
  // The same query on a path that no longer exists gives 0, as for out-of-range years.
  EXPECT_EQ(platform::FileDosDateTime(path.string().c_str()), 0u) << "a missing file has no date";
}

}  // namespace
