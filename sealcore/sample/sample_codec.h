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

}  // namespace sealcore

#endif
