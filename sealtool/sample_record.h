// Signature samples as sealtool handles them: whole files decoded through
// sealcore's exports into records that are wiped when they go.
#ifndef SEALTOOL_SAMPLE_RECORD_H
#define SEALTOOL_SAMPLE_RECORD_H

#include <memory>
#include <string>

#include "file_io.h"
#include "sealcore.h"

namespace sealtool {

// Largest sample file sealtool reads; a full record encodes to under 32 KiB.
constexpr size_t kMaxSampleFile = 1 << 20;

struct RecordWiper {
  void operator()(SignInfoRecord* record) const;
};
using RecordPtr = std::unique_ptr<SignInfoRecord, RecordWiper>;

// A zeroed record.
RecordPtr NewRecord();

// Decodes |bytes| (the content of |path|, for messages); a Failure when they
// are not a readable sample.
RecordPtr DecodeSample(const Bytes& bytes, const std::string& path);

// Reads and decodes the sample file at |path| ("-": standard input).
RecordPtr LoadSample(const std::string& path);

// Encodes |record|; a Failure when sealcore refuses it.
Bytes EncodeSample(const SignInfoRecord& record);

}  // namespace sealtool

#endif
