// stamp: a signer's seal on a page of a PDF and a PDF signature over the
// whole file, through the stamping library, with a PFX file or the key
// device as the key.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "cert_info.h"
#include "command.h"
#include "platform/codepage.h"
#include "sample_record.h"
#include "sealcore.h"
#include "sealstamp.h"
#include "secret_input.h"
#include "stamp_signers.h"

namespace sealtool {

namespace {

// One accepted --units spelling and the stamping library's code for it.
struct Unit {
  const char* name;
  int code;
};
constexpr Unit kUnits[] = {{"pt", SEALSTAMP_UNITS_POINTS}, {"mm", SEALSTAMP_UNITS_MM}};

// What the user asked for, checked for form before anything is read.
struct StampRequest {
  std::string in;
  std::string out;
  // Page, box position, box size and units, in the form SealstampStampFile takes.
  SealstampPlacement placement{};
  std::string sample;  // --sample, or empty
  std::string image;   // --image, or empty
  std::string pfx;     // --pfx, or empty: the key device
  std::string family;
  // Kept apart from reason, so that an empty --reason still counts as given and is passed on
  // rather than left out.
  bool has_reason = false;
  std::string reason;  // UTF-8
  bool has_field = false;
  std::string field;  // UTF-8
};

// "X,Y" as two finite numbers.
void ParsePair(const ParsedArgs& args, const char* option, double* first, double* second) {
  // errno is cleared so that an out-of-range number (ERANGE) can be told from a good one. For
  // example, "10,20" gives 10 and 20. "10", "10,20x", "inf,5" and "1e999,5" are all refused.
  if (!args.Has(option)) throw UsageError(std::string("--") + option + " is required");
  const std::string text = args.Value(option);
  const char* p = text.c_str();
  char* end = nullptr;
  errno = 0;
  *first = std::strtod(p, &end);
  bool ok = end != p && *end == ',' && errno == 0 && std::isfinite(*first);
  if (ok) {
    p = end + 1;
    *second = std::strtod(p, &end);
    ok = end != p && *end == '\0' && errno == 0 && std::isfinite(*second);
  }
  if (!ok) {
    // ParsePair serves both --at and --size, so the message names the form that fits the option.
    throw UsageError(std::string("--") + option + " needs two numbers as " +
                     (std::strcmp(option, "at") == 0 ? "X,Y" : "W,H") + ", not '" + text + "'");
  }
}

// The stamp appends to IN.pdf in place and writes OUT.pdf beside its name, so "-" for standard
// input or output cannot be used.
void RefuseStandardStreams(const std::string& path, const char* what) {
  if (path == "-") {
    throw UsageError(std::string(what) + " must be a file: the stamp appends to the document");
  }
}

StampRequest ParseRequest(const ParsedArgs& args) {
  // Exactly two operands: IN.pdf, then OUT.pdf.
  ExpectOperands(args, 2, 2);
  StampRequest request;
  request.in = args.operands[0];
  request.out = args.operands[1];
  RefuseStandardStreams(request.in, "IN.pdf");
  RefuseStandardStreams(request.out, "OUT.pdf");

  if (!args.Has("page")) throw UsageError("--page is required");
  // The default of 0 is never used, since --page was required just above. A value under 1 is
  // refused on the next line.
  request.placement.page = args.IntValue("page", 0);
  if (request.placement.page < 1) throw UsageError("--page counts from 1");
  SealstampPlacement& place = request.placement;
  ParsePair(args, "at", &place.x, &place.y);
  ParsePair(args, "size", &place.width, &place.height);
  if (place.width <= 0 || place.height <= 0) {
    throw UsageError("--size needs a width and a height above 0");
  }
  const std::string units = args.Value("units", "pt");
  const Unit* unit = nullptr;
  // A name that matches no entry leaves unit null and is refused below.
  for (const Unit& candidate : kUnits) {
    if (units == candidate.name) unit = &candidate;
  }
  if (unit == nullptr) throw UsageError("--units is pt or mm, not '" + units + "'");
  place.units = unit->code;

  // Equal answers mean both options were given or neither was. Exactly one source for the seal is
  // allowed, and the same holds for the key below.
  if (args.Has("sample") == args.Has("image")) {
    throw UsageError("give the seal with either --sample S.sign or --image FILE");
  }
  request.sample = args.Value("sample");
  request.image = args.Value("image");
  if (args.Has("pfx") == args.Has("token")) {
    throw UsageError("give the key with either --pfx FILE or --token");
  }
  if (args.Has("family") && !args.Has("token")) {
    throw UsageError("--family goes with --token");
  }
  request.pfx = args.Value("pfx");
  // When --family is absent the first family is the default, so the check below only fails for a
  // name the user typed.
  request.family = args.Value("family", QEN_DEVICE_HAITAIUKEY);
  if (request.family != QEN_DEVICE_HAITAIUKEY && request.family != QEN_DEVICE_HAITAIUKEYT) {
    throw UsageError("--family is " QEN_DEVICE_HAITAIUKEY " or " QEN_DEVICE_HAITAIUKEYT);
  }
  // --pfx with an empty name would otherwise look like no --pfx at all, and RunStamp would pick
  // the key device.
  if (args.Has("pfx") && request.pfx.empty()) throw UsageError("--pfx needs a file name");
  // These checks pass on empty strings, so an option that was not given gets through them.
  RefuseStandardStreams(request.pfx, "the PFX file");
  RefuseStandardStreams(request.sample, "the sample");
  RefuseStandardStreams(request.image, "the image");
  // PDF text strings are Unicode; the user typed these in the locale's code set.
  request.has_reason = args.Has("reason");
  request.reason = platform::NarrowToUtf8(args.Value("reason"));
  request.has_field = args.Has("field");
  request.field = platform::NarrowToUtf8(args.Value("field"));
  // A field name is 1 to SEALSTAMP_MAX_FIELD_NAME bytes after conversion to UTF-8, so the limit
  // counts UTF-8 bytes, not characters.
  if (request.has_field && (request.field.empty() || request.field.find('.') != std::string::npos ||
                            request.field.size() > SEALSTAMP_MAX_FIELD_NAME)) {
    throw UsageError("--field needs a name of 1 to " + std::to_string(SEALSTAMP_MAX_FIELD_NAME) +
                     " bytes without a '.' (a dot would make it a child of another field)");
  }
  return request;
}

// The document is read in place and the result written beside the output's
// name, so both must be regular files and must not be the same one.
void CheckFiles(const StampRequest& request, Overwrite overwrite) {
  struct stat in {};
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (stat(request.in.c_str(), &in) != 0) {
    throw Failure(request.in + ": " + std::strerror(errno));
  }
  if (!S_ISREG(in.st_mode)) {
    throw Failure(request.in + ": not a regular file (only regular files are read)");
  }
  struct stat out {};
  // Comparing device and inode catches the same file reached by a second name, such as a hard link
  // or another spelling of the path. A missing OUT.pdf skips the check.
  if (stat(request.out.c_str(), &out) == 0 && out.st_dev == in.st_dev && out.st_ino == in.st_ino) {
    throw Failure(request.out + ": the same file as " + request.in +
                  "; the stamped document needs a name of its own");
  }
  // Whether an existing OUT.pdf may be replaced is left to CheckOutput and the --force choice.
  CheckOutput(request.out, overwrite);
}

// The password of a sample that has one: the sample's own PIN field, as
// sealpin and passwd compare it (byte for byte).
void CheckSamplePassword(const SignInfoRecord& record, const std::string& path,
                         SecretInput* secrets) {
  // strnlen stays within the field, so a PIN that fills it without a terminating zero is still
  // read safely. An empty field means the sample has no password, and nothing is asked.
  const std::string stored(record.PIN, strnlen(record.PIN, sizeof record.PIN));
  if (stored.empty()) return;
  // The secret is asked only for samples that have a password. The order of the lines read from
  // standard input depends on this.
  Secret typed = secrets->Ask("Password for " + path + ": ", "the sample's password");
  if (typed.text() != stored) throw Failure(path + ": wrong password for the sample");
}

// The seal: the sample's image (after its password), or the image file.
// Both are bounded by what a sample can hold.
Bytes LoadSeal(const StampRequest& request, SecretInput* secrets, Bytes* sample_certificate) {
  // An image file is read up to the size a sample can hold, so both sources share one limit.
  if (request.sample.empty()) return ReadInput(request.image, SEALCORE_IMAGE_SIZE, "image");
  // The record is wiped when it goes out of scope at the end of this function.
  RecordPtr record = LoadSample(request.sample);
  CheckSamplePassword(*record, request.sample, secrets);
  if (record->ImageLength <= 0) throw Failure(request.sample + ": the sample holds no image");
  const size_t image_length = static_cast<size_t>(record->ImageLength);
  if (image_length > SEALCORE_IMAGE_SIZE) {
    throw Failure(request.sample + ": the sample's image is over " +
                  std::to_string(SEALCORE_IMAGE_SIZE) + " bytes");
  }
  if (record->CertLength > 0) {
    // The stored length is clamped to the Cert array, so a record that claims more cannot make the
    // copy read past the array.
    const size_t cert_length =
        std::min(static_cast<size_t>(record->CertLength), sizeof record->Cert);
    Bytes stored(record->Cert, record->Cert + cert_length);
    // A sample may hold its certificate as PEM; the comparison is on DER.
    if (!CertificateToDer(stored.data(), stored.size(), sample_certificate)) {
      *sample_certificate = stored;
    }
  }
  // The image is copied out before the record is wiped.
  return Bytes(record->Image, record->Image + image_length);
}

// A seal must not go under another person's key.
void CheckSampleCertificate(const Bytes& sample_certificate, const StampSigner& signer,
                            const std::string& sample) {
  // Either side may lack a certificate: a sample without one, or a PFX signer before Unlock.
  // Nothing is compared then.
  if (sample_certificate.empty() || signer.certificate().empty()) return;
  if (sample_certificate != signer.certificate()) {
    throw Failure(sample +
                  ": the sample's certificate is not the signing certificate; a seal is stamped "
                  "only under its own signer's key");
  }
}

// C callback for the stamping library. context is the StampSigner that RunStamp stores in the
// SealstampSigner.
int SignThrough(void* context, const unsigned char* data, int data_length, unsigned char* signature,
                int* signature_length) {
  // A negative length is refused before the cast to size_t would turn it into a huge value.
  if (data_length < 0) return kSignatureMalformed;
  return static_cast<StampSigner*>(context)->Sign(data, static_cast<size_t>(data_length), signature,
                                                  signature_length);
}

// The library's result in the user's terms.
std::string ResultMessage(int result, const StampRequest& request, const StampSigner& signer,
                          int signer_result) {
  // The file that supplied the seal, for the message about the image.
  const std::string seal = request.sample.empty() ? request.image : request.sample;
  switch (result) {
    case SEALSTAMP_ERR_NOT_PDF:
      return request.in + ": not a PDF file";
    case SEALSTAMP_ERR_DAMAGED:
      return request.in + ": the PDF is truncated or damaged; it cannot be stamped safely";
    case SEALSTAMP_ERR_ENCRYPTED:
      return request.in + ": the PDF is encrypted; only unencrypted documents are stamped";
    case SEALSTAMP_ERR_PAGE:
      return request.in + ": the document has no page " + std::to_string(request.placement.page);
    case SEALSTAMP_ERR_BOX:
      return "the seal's box does not lie within page " + std::to_string(request.placement.page) +
             " (its crop box)";
    case SEALSTAMP_ERR_IMAGE:
      return seal + ": the seal image is neither a PNG nor a GIF that can be read";
    case SEALSTAMP_ERR_CERTIFICATE:
      return "the signing certificate cannot be used: it is not X.509, or its key is neither "
             "RSA nor EC P-256";
    case SEALSTAMP_ERR_SIGNER:
      // The signer's own message is preferred. Without one, the signer's result code is shown.
      return signer.error().empty() ? "signing failed (" + std::to_string(signer_result) + ")"
                                    : signer.error();
    case SEALSTAMP_ERR_KEY_MISMATCH:
      return "the key does not belong to the certificate: the signature does not verify under it";
    case SEALSTAMP_ERR_TOO_LARGE:
      return "the signature is larger than any space the document can reserve for it";
    case SEALSTAMP_ERR_ARGUMENTS:
      // With --field, invalid arguments are put down to a field of that name already existing.
      // Without it, this case falls through to the general text.
      if (request.has_field) {
        return request.in + ": the document has a field named '" + request.field + "' already";
      }
      break;
    case SEALSTAMP_ERR_INPUT:
      return request.in + ": cannot be read";
    case SEALSTAMP_ERR_OUTPUT:
      // Existing names were checked before; what remains is the folder or the disk.
      return request.out + ": cannot be written (a missing or read-only folder, or a failed write)";
  }
  // Reached for codes not handled above, and for invalid arguments without --field.
  return std::string("stamping failed: ") + SealstampResultText(result);
}

int RunStamp(const ParsedArgs& args) {
  const StampRequest request = ParseRequest(args);
  const Overwrite overwrite = OverwriteOf(args);
  // All checks that need no file contents or secrets come first, so a bad request fails before
  // anything is read or asked.
  CheckFiles(request, overwrite);
  SecretInput secrets(args.Has("pin-stdin"));

  // Every file is read before the first secret is asked for, and a token's
  // certificate is compared before its PIN, which counts towards a lock-out.
  std::unique_ptr<StampSigner> signer =
      request.pfx.empty() ? NewTokenSigner(request.family) : NewPfxSigner(request.pfx);
  Bytes sample_certificate;
  const Bytes image = LoadSeal(request, &secrets, &sample_certificate);
  // Catches a token whose certificate differs from the sample's before its PIN is tried. A PFX
  // signer still has no certificate here, so the comparison is skipped.
  CheckSampleCertificate(sample_certificate, *signer, request.sample);
  signer->Unlock(&secrets);
  // Checked again once the PFX file is open and its certificate is known.
  CheckSampleCertificate(sample_certificate, *signer, request.sample);

  // The reference points into the signer, which stays alive past the stamping call below.
  const Bytes& certificate = signer->certificate();
  SealstampSigner stamp_signer{};
  stamp_signer.certificate = certificate.data();
  stamp_signer.certificate_length = static_cast<int>(certificate.size());
  stamp_signer.sign = SignThrough;
  // The library passes this pointer back to SignThrough with each signing request.
  stamp_signer.context = signer.get();
  int signer_result = 0;
  // A reason or field that was not given is passed as null, so the library uses its own default,
  // such as the first free SignatureN name.
  const int result = SealstampStampFile(
      request.in.c_str(), request.out.c_str(), &request.placement, image.data(),
      static_cast<int>(image.size()), &stamp_signer,
      request.has_reason ? request.reason.c_str() : nullptr,
      request.has_field ? request.field.c_str() : nullptr,
      overwrite == Overwrite::kReplace ? SEALSTAMP_REPLACE_OUTPUT : 0, &signer_result);
  if (result != SEALSTAMP_OK) {
    throw Failure(ResultMessage(result, request, *signer, signer_result));
  }
  return kExitOk;
}

}  // namespace

// The second member of each option entry is true for options that take a value. token, pin-stdin
// and force are plain flags.
std::vector<Command> StampCommands() {
  return {
      {"stamp",
       "put a seal on a PDF page and sign the document",
       "Usage: sealtool stamp IN.pdf OUT.pdf --page N --at X,Y --size W,H [--units pt|mm]\n"
       "                      (--sample S.sign | --image FILE)\n"
       "                      (--pfx FILE | --token [--family F])\n"
       "                      [--reason TEXT] [--field NAME] [--pin-stdin] [--force]\n"
       "Writes OUT.pdf: IN.pdf unchanged, followed by one incremental update that shows\n"
       "the seal on page N in the box whose lower-left corner is X,Y from the lower-left\n"
       "corner of the page's crop box and whose size is W,H (points, or millimetres with\n"
       "--units mm), and signs the whole file as a PAdES signature (CMS with SHA-256;\n"
       "RSA PKCS#1 v1.5 or ECDSA P-256) that PDF validators check. The seal is scaled\n"
       "to fit the box, its aspect kept, and centred in it.\n"
       "  --sample S.sign  the seal image of a signature sample; its password is asked\n"
       "                   for first, and a sample holding a certificate other than the\n"
       "                   signing certificate is refused\n"
       "  --image FILE     a PNG or GIF seal (first frame; transparency kept), at most\n"
       "                   12288 bytes, as a sample holds\n"
       "  --pfx FILE       sign with the key of a PKCS#12 (PFX) file; its password is\n"
       "                   asked for\n"
       "  --token          sign with the key device's key and certificate; its PIN is\n"
       "                   asked for. F is HAITAIUKEY (the default) or HAITAIUKEYT\n"
       "  --reason TEXT    the reason stored in the signature\n"
       "  --field NAME     the signature field's name, 1 to 255 bytes without a '.'\n"
       "                   (default Signature1, Signature2, ... the first free one)\n"
       "  --force          replace OUT.pdf when it exists (regular files only)\n"
       "Secrets are asked for without echo on a terminal, or read as one line each\n"
       "from standard input (always with --pin-stdin): the sample's password, if it\n"
       "has one, then the PFX password or the PIN. OUT.pdf appears only when complete;\n"
       "on any failure nothing is written. IN.pdf and OUT.pdf must differ.\n",
       {{"page", true},
        {"at", true},
        {"size", true},
        {"units", true},
        {"sample", true},
        {"image", true},
        {"pfx", true},
        {"token", false},
        {"family", true},
        {"reason", true},
        {"field", true},
        {"pin-stdin", false},
        {"force", false}},
       RunStamp},
  };
}

}  // namespace sealtool
