/*
 * Two exported queries decode a sample into a record of their own, zeroed beforehand and wiped on
 * return, then copy one item or all of them out; they return 1 once decoding succeeds and 0
 * otherwise.
 */
#include "platform/export.h"
#include "sealcore.h"
#include "sample/sample_codec.h"
#include "sample/sign_info_query.h"

using sealcore::WipedRecord;

SEALCORE_API int SEALCORE_CALL QENExtractSignInfoItem(const unsigned char* data, int length,
                                                      int item, unsigned char* out,
                                                      int* outLength) {
  return platform::Guarded(0, [&] {
    WipedRecord work;
    // A rejected sample returns before anything reaches the caller's buffers, which stay as they
    // were.
    if (!sealcore::DecodeSampleInto(data, length, &work.record)) return 0;
    // CopyItem's result is not checked, so 1 follows whatever item number is passed.
    sealcore::CopyItem(work.record, item, out, outLength);
    return 1;
  });
}

SEALCORE_API int SEALCORE_CALL QENExtractAllSignInfo(const unsigned char* data, int length,
                                                     char* userName, char* pin,
                                                     unsigned char* image, int* imageLength,
                                                     int* width, int* height, unsigned char* cert,
                                                     int* certLength, int* certType) {
  return platform::Guarded(0, [&] {
    WipedRecord work;
    if (!sealcore::DecodeSampleInto(data, length, &work.record)) return 0;
    sealcore::CopyAllItems(work.record, userName, pin, image, imageLength, width, height, cert,
                           certLength, certType);
    return 1;
  });
}
