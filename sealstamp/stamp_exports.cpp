// The exported functions of sealstamp. OpenSSL's error queue is per thread
// and belongs to the caller: what a call adds is taken off again.
#include <openssl/err.h>

#include "platform/export.h"
#include "sealstamp.h"
#include "stamp.h"

namespace {

// Pairs one SEALSTAMP_* result code with the text SealstampResultText gives for it.
struct ResultText {
  int result;
  const char* text;
};

// The table is searched front to back, so a code listed twice would only ever yield its first
// text. The result-text test requires a distinct entry for every code from SEALSTAMP_ERR_INPUT to
// SEALSTAMP_OK.
constexpr ResultText kResultTexts[] = {
    {SEALSTAMP_OK, "success"},
    {SEALSTAMP_ERR_ARGUMENTS, "invalid arguments"},
    {SEALSTAMP_ERR_NOT_PDF, "the input is not a PDF document"},
    {SEALSTAMP_ERR_DAMAGED, "the PDF document is truncated or damaged"},
    {SEALSTAMP_ERR_ENCRYPTED, "the PDF document is encrypted"},
    {SEALSTAMP_ERR_PAGE, "the page number is out of range"},
    {SEALSTAMP_ERR_BOX, "the box is not inside the page"},
    {SEALSTAMP_ERR_IMAGE, "the image is not a readable PNG or GIF"},
    {SEALSTAMP_ERR_CERTIFICATE, "the certificate is unreadable or its key is not RSA or EC P-256"},
    {SEALSTAMP_ERR_SIGNER, "the signer failed"},
    {SEALSTAMP_ERR_KEY_MISMATCH, "the signature does not match the certificate"},
    {SEALSTAMP_ERR_TOO_LARGE, "the signature is larger than any space reserved"},
    {SEALSTAMP_ERR_OUTPUT, "the output file cannot be written"},
    {SEALSTAMP_ERR_INTERNAL, "internal error"},
    {SEALSTAMP_ERR_INPUT, "the input file cannot be read"},
};

}  // namespace

SEALSTAMP_API int SEALSTAMP_CALL SealstampStampFile(const char* in_path, const char* out_path,
                                                    const SealstampPlacement* placement,
                                                    const unsigned char* image, int image_length,
                                                    const SealstampSigner* signer,
                                                    const char* reason, const char* field_name,
                                                    int flags, int* signer_result) {
  // The mark lets ERR_pop_to_mark below drop exactly the entries this call pushes onto the
  // thread's queue, leaving any the caller already had.
  ERR_set_mark();
  const int rc = platform::Guarded(SEALSTAMP_ERR_INTERNAL, [&] {
    // The flat C arguments are gathered into one request so Stamp takes them as a unit. The
    // pointers are stored as given, so the caller's buffers must stay valid until this returns.
    sealstamp::StampRequest request;
    request.in_path = in_path;
    request.out_path = out_path;
    request.placement = placement;
    request.image = image;
    request.image_length = image_length;
    request.signer = signer;
    request.reason = reason;
    request.field_name = field_name;
    request.flags = flags;
    return sealstamp::Stamp(request, signer_result);
  });
  // Runs after Guarded returns, on success and failure alike, so no OpenSSL error raised by this
  // call is left for the caller.
  ERR_pop_to_mark();
  return rc;
}

SEALSTAMP_API const char* SEALSTAMP_CALL SealstampResultText(int result) {
  for (const ResultText& entry : kResultTexts) {
    if (entry.result == result) return entry.text;
  }
  // Any code outside the table, such as 1 or -99, gets this shared text.
  return "unknown result";
}
