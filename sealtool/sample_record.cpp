/*
 * Turns signature samples into records and back through sealcore's exports. Each record lives in a
 * RecordPtr whose deleter zeroes it before freeing it. LoadSample reads a file and hands it to
 * DecodeSample, and then zeroes the raw bytes.
 */
#include "sample_record.h"

#include <cstring>

#include "command_line.h"
#include "platform/secure_zero.h"

namespace sealtool {

// Zeroing comes before delete, so the freed memory keeps none of the record's fields, such as its
// PIN.
void RecordWiper::operator()(SignInfoRecord* record) const {
  platform::SecureZero(record, sizeof *record);
  delete record;
}

RecordPtr NewRecord() {
  RecordPtr record(new SignInfoRecord);
  // Zeroed so that any field the decoder leaves unset reads as zero or empty.
  std::memset(record.get(), 0, sizeof *record);
  return record;
}

RecordPtr DecodeSample(const Bytes& bytes, const std::string& path) {
  RecordPtr record = NewRecord();
  // The size is checked first, so the int cast on the next line cannot overflow.
  if (bytes.size() > kMaxSampleFile ||
      QENExtractSignInfo(bytes.data(), static_cast<int>(bytes.size()), record.get()) != 1) {
    throw Failure(DisplayName(path) + ": not a signature sample");
  }
  return record;
}

RecordPtr LoadSample(const std::string& path) {
  Bytes bytes = ReadInput(path, kMaxSampleFile, "signature sample");
  RecordPtr record = DecodeSample(bytes, path);
  // The file's copy of the sample is wiped once decoded; only the record keeps it.
  platform::SecureZero(bytes.data(), bytes.size());
  return record;
}

Bytes EncodeSample(const SignInfoRecord& record) {
  // A full record encodes to under 32 KiB; twice that leaves room.
  Bytes out(64 * 1024);
  int length = static_cast<int>(out.size());
  // length goes in as the buffer's room and comes back as the bytes written.
  const int result = QENCreateSIGN(&record, out.data(), &length);
  if (result != QEN_SIGN_OK) {
    throw Failure("sealcore could not encode the sample (QENCreateSIGN returned " +
                  std::to_string(result) + ")");
  }
  out.resize(static_cast<size_t>(length));
  return out;
}

}  // namespace sealtool
