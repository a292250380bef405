// Signature samples: the sign-info document, compressed as one zlib stream
// and enciphered under the sample key over its whole 16-byte blocks.
#ifndef SEALCORE_SAMPLE_SAMPLE_CODEC_H
#define SEALCORE_SAMPLE_SAMPLE_CODEC_H

#include "sealcore.h"

namespace sealcore {

// QENCreateSIGN's contract: QEN_SIGN_OK, QEN_SIGN_BUFFER_TOO_SMALL or
// QEN_SIGN_INVALID_RECORD.
int EncodeSample(const SignInfoRecord* info, unsigned char* out, int* outLength);

// QENExtractSignInfo's contract: true when |info| was filled; |info| is
// untouched otherwise.
bool DecodeSample(const unsigned char* data, int length, SignInfoRecord* info);

// Decodes a sample into a record of the library's own, zeroed beforehand:
// every field the sample leaves out stays zero. False when the bytes are not
// a readable sample; the record may then hold part of what was read.
bool DecodeSampleInto(const unsigned char* data, int length, SignInfoRecord* zeroed);

// A record that holds a password: wiped whichever way its owner's call ends.
struct WipedRecord {
  SignInfoRecord record{};
  WipedRecord() = default;
  WipedRecord(const WipedRecord&) = delete;
  WipedRecord& operator=(const WipedRecord&) = delete;
  ~WipedRecord();
};

}  // namespace sealcore

#endif
