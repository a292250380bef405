// One stamp from start to end, in the order the public header gives: every
// check of the caller's input before the output is staged, and the
// output staged before the signer is asked to sign.
#ifndef SEALSTAMP_STAMP_H
#define SEALSTAMP_STAMP_H

#include "sealstamp.h"

namespace sealstamp {

struct StampRequest {
  const char* in_path = nullptr;
  const char* out_path = nullptr;
  const SealstampPlacement* placement = nullptr;
  const unsigned char* image = nullptr;
  int image_length = 0;
  const SealstampSigner* signer = nullptr;
  const char* reason = nullptr;
  const char* field_name = nullptr;
  int flags = 0;
};

// Returns a SEALSTAMP_* result; |*signer_result| gets the callback's own
// failure.
int Stamp(const StampRequest& request, int* signer_result);

}  // namespace sealstamp

#endif
