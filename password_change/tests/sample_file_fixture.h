// The fixture the sample-file tests share: a sample of their own, made
// through libsealcore's encoder (sample_files.h), in a folder of their own.
#ifndef PASSWORD_CHANGE_TESTS_SAMPLE_FILE_FIXTURE_H
#define PASSWORD_CHANGE_TESTS_SAMPLE_FILE_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>

#include "sample_files.h"

namespace testing_samples {

// Li Lei's sample, password "old-pin", at |sample_| in the fresh folder
// |dir_|.
class SampleFileTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(sample_, EncodeSample("Li Lei", "old-pin")); }

  TempFolder dir_;
  const std::filesystem::path sample_ = dir_ / "a.sign";
};

}  // namespace testing_samples

#endif
