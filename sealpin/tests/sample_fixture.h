// Signature samples for the tests, made and read through libsealcore's two
// exports, and small file helpers.
#ifndef SEALPIN_TESTS_SAMPLE_FIXTURE_H
#define SEALPIN_TESTS_SAMPLE_FIXTURE_H

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sealcore.h"

namespace fixture {

using Bytes = std::vector<uint8_t>;

// A zeroed record with the given fields, a 300-byte certificate of type 2
// and an image size of 40 x 30.
std::unique_ptr<SignInfoRecord> MakeRecord(const std::string& name, const std::string& pin,
                                           const Bytes& image);
Bytes EncodeSample(const SignInfoRecord& record);
// The decoded record, or null when QENExtractSignInfo refuses the bytes.
std::unique_ptr<SignInfoRecord> DecodeSample(const Bytes& sample);

Bytes ReadFile(const QString& path);
void WriteFile(const QString& path, const Bytes& bytes);

}  // namespace fixture

#endif
