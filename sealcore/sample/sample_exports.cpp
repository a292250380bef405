#include "platform/export.h"
#include "sealcore.h"
#include "sample/sample_codec.h"

SEALCORE_API int SEALCORE_CALL QENCreateSIGN(const SignInfoRecord* info, unsigned char* out,
                                             int* outLength) {
  // Running out of memory is reported like a record that cannot be encoded.
  return platform::Guarded(QEN_SIGN_INVALID_RECORD,
                           [&] { return sealcore::EncodeSample(info, out, outLength); });
}

SEALCORE_API int SEALCORE_CALL QENExtractSignInfo(const unsigned char* data, int length,
                                                  SignInfoRecord* info) {
  return platform::Guarded(0, [&] { return sealcore::DecodeSample(data, length, info) ? 1 : 0; });
}
