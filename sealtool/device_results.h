// The key library's and the PKI library's result codes in words, and the
// grow-and-retry calls of their in/out buffers, for every command that uses
// a key device or a PFX credential.
#ifndef SEALTOOL_DEVICE_RESULTS_H
#define SEALTOOL_DEVICE_RESULTS_H

#include <p11-kit/pkcs11.h>

#include <string>

#include "command_line.h"
#include "file_io.h"
#include "qenpki.h"

namespace sealtool {

// A key-library result (a PKCS#11 value, or sealcore's QEN_ERR_UNSUPPORTED)
// in words.
const char* KeyResultText(int result);

// A PKI-library result (QENPKI_ERR_*, or QEN_ERR_UNSUPPORTED) in words.
const char* PkiResultText(int result);

// Throw a Failure "CALL: text (code)" unless |result| is 0.
void CheckKey(int result, const char* call);
void CheckPki(int result, const char* call);

// Calls |fill| with a buffer and its in/out length, growing the buffer to
// the size the library asks for with |too_small|. Stores the library's last
// result in |*result| and, when it is 0 (success), cuts |*buffer| to the
// length given back. Returns false when the library kept asking for more;
// throws nothing, for callers that must not (signing callbacks).
template <typename Call>
bool CallGrowing(size_t initial, int too_small, Call fill, Bytes* buffer, int* result) {
  buffer->assign(initial, 0);
  for (int attempt = 0; attempt < 3; ++attempt) {
    int length = static_cast<int>(buffer->size());
    *result = fill(buffer->data(), &length);
    if (*result == too_small && length > static_cast<int>(buffer->size())) {
      buffer->resize(static_cast<size_t>(length));
      continue;
    }
    if (*result == 0) buffer->resize(static_cast<size_t>(length));
    return true;
  }
  return false;
}

// CallGrowing for callers that throw: |check| words any failure.
template <typename Call>
Bytes GrowToFit(const char* call, size_t initial, int too_small, void (*check)(int, const char*),
                Call fill) {
  Bytes buffer;
  int result = 0;
  if (!CallGrowing(initial, too_small, fill, &buffer, &result)) {
    throw Failure(std::string(call) + ": the result does not fit");
  }
  check(result, call);
  return buffer;
}

template <typename Call>
Bytes FillKey(const char* call, size_t initial, Call fill) {
  return GrowToFit(call, initial, CKR_BUFFER_TOO_SMALL, CheckKey, fill);
}

template <typename Call>
Bytes FillPki(const char* call, size_t initial, Call fill) {
  return GrowToFit(call, initial, QENPKI_ERR_BUFFER_TOO_SMALL, CheckPki, fill);
}

}  // namespace sealtool

#endif
