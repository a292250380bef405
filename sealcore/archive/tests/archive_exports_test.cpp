// QENZip and QENUnzip as a host sees them: through the shared library.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "archive_harness.h"
#include "sealcore.h"

namespace {
namespace fs = std::filesystem;
using namespace archive_test;

class ArchiveExports : public ScratchTest {};

constexpr time_t kWinter = 1610736359;  // 2021-01-15 13:45:59 EST

TEST_F(ArchiveExports, RoundTrip) {
  const std::string data = MixedBytes(1 << 20, 7);
  fs::create_directory("in");
  WriteFile("in/report.txt", data);
  SetMtime("in/report.txt", kWinter);
  EXPECT_EQ(CaptureStdout([] { return QENZip("in/report.txt", "out/report.sign"); }),
            "error opening out/report.zip\n");
  fs::create_directory("out");
  EXPECT_EQ(CaptureStdout([] { return QENZip("in/report.txt", "out/report.sign"); }),
            "creating out/report.zip\nFile : in/report.txt is 1048576 bytes\n");
  EXPECT_EQ(PeerCheck("out/report.zip"), 0);

  fs::create_directory("back");
  fs::current_path("back");
  EXPECT_EQ(CaptureStdout([] { return QENUnzip("../out/report"); }),
            "../out/report opened \n extracting: report.txt\n");
  EXPECT_EQ(ReadFile("report.txt"), data);
  EXPECT_EQ(Mtime("report.txt"), kWinter - 1);
}

// The lines must reach the host's standard output before it writes anything
// else, even when that is a pipe and stdio would hold them back.
TEST_F(ArchiveExports, FlushesItsLinesBeforeReturning) {
  WriteFile("a.txt", "a");
  const auto host = [](const std::function<void()>& call) {
    return CaptureStdout([&] {
      std::printf("host before\n");
      call();
      return WriteToStdoutDescriptor("host after\n") ? 0 : 1;
    });
  };
  EXPECT_EQ(host([] { QENZip("a.txt", "a"); }),
            "host before\ncreating a.zip\nFile : a.txt is 1 bytes\nhost after\n");
  EXPECT_EQ(host([] { QENUnzip("a"); }),
            "host before\na opened \n extracting: a.txt\nhost after\n");
  EXPECT_EQ(host([] { QENUnzip("none"); }),
            "host before\nCannot open none or none.zip\nhost after\n");
}

// The functions keep no state: zipping on several threads at once gives the
// same archives as one after another, and one line set per call.
TEST_F(ArchiveExports, ZipOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 4;
  for (int i = 0; i < kThreads; ++i) {
    WriteFile("f" + std::to_string(i) + ".txt", MixedBytes(300000 + i, 10 + i));
  }
  const std::string out = CaptureStdout([] {
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([i] {
        const std::string name = "f" + std::to_string(i) + ".txt";
        QENZip(name.c_str(), ("a" + std::to_string(i)).c_str());
      });
    }
    for (auto& t : threads) t.join();
    return 0;
  });
  for (int i = 0; i < kThreads; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_NE(out.find("creating a" + n + ".zip\n"), std::string::npos) << out;
    EXPECT_NE(out.find("File : f" + n + ".txt is " + std::to_string(300000 + i) + " bytes\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(EntriesView("a" + n + ".zip", "f" + n + ".txt"),
              "f" + n + ".txt 8 20 0 0 date ok data ok\n");
  }
}

TEST_F(ArchiveExports, NullArgumentsDoNothing) {
  WriteFile("a.txt", "a");
  EXPECT_EQ(CaptureStdout([] { return QENZip(nullptr, "a"); }), "");
  EXPECT_EQ(CaptureStdout([] { return QENZip("a.txt", nullptr); }), "");
  EXPECT_EQ(CaptureStdout([] { return QENUnzip(nullptr); }), "");
  EXPECT_EQ(Tree("."), std::set<std::string>{"a.txt"});
}

}  // namespace
