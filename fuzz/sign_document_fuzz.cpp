// Any text given to the sign-info document reader, below the cipher and zlib
// layers that random bytes rarely pass: what it accepts must fit the record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "sealcore.h"
#include "sample/byte_buffer.h"
#include "sample/sign_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto work = std::make_unique<SignInfoRecord>();
  std::memset(work.get(), 0, sizeof *work);
  // Laid out as the inflating buffer lays out every text: followed by zeros.
  std::string text(reinterpret_cast<const char*>(data), size);
  text.append(sealcore::kTextPadding - 1, '\0');
  if (!sealcore::ReadSignDocument(text.c_str(), work.get())) return 0;
  if (work->ImageLength < 0 || work->ImageLength > SEALCORE_IMAGE_SIZE) std::abort();
  if (work->CertLength < 0 || work->CertLength > SEALCORE_CERT_SIZE) std::abort();
  if (std::memchr(work->UserName, 0, sizeof work->UserName) == nullptr) std::abort();
  if (std::memchr(work->PIN, 0, sizeof work->PIN) == nullptr) std::abort();
  return 0;
}
