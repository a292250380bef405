// create, show, export-image and export-cert: signature samples through
// QENCreateSIGN and QENExtractSignInfo.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cert_info.h"
#include "command.h"
#include "image_info.h"
#include "output_text.h"
#include "platform/codepage.h"
#include "platform/secure_zero.h"
#include "sample_record.h"
#include "secret_input.h"

namespace sealtool {

namespace {

// One byte of the PIN field is left for the terminating zero, which strcmp relies on when the
// password is read back.
constexpr size_t kMaxPasswordBytes = SEALCORE_PIN_SIZE - 1;
constexpr size_t kMaxUserNameBytes = SEALCORE_NAME_MAX_BYTES;

// Uses fwrite rather than fputs, so a zero byte in the text does not end the output early.
void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::string Field(const char* field, size_t size) {
  // strnlen stops at the field's end, so a full field without a zero byte yields all |size| bytes
  // and is never read past.
  return std::string(field, strnlen(field, size));
}

// The round trip through UTF-8 gives back exactly the text that is valid in
// the user's code set; a name that is not would be stored as U+FFFD.
// Passwords are not checked: they are kept byte for byte, and passwd takes
// them back as bytes.
void CheckValidInCodeSet(const std::string& text, const std::string& what) {
  std::string utf8 = platform::NarrowToUtf8(text);
  std::string back = platform::Utf8ToNarrow(utf8);
  const bool valid = back == text;
  if (!valid) {
    throw Failure(what + " is not valid text in the locale's code set (" +
                  platform::NarrowCodeSet() + ")");
  }
}

// create ------------------------------------------------------------------

Secret AskNewPassword(SecretInput* input) {
  Secret password = input->Ask("Password for the sample: ", "the password");
  // Only a terminal asks twice. From standard input, a single line is the password, with no
  // confirmation.
  if (input->interactive()) {
    Secret again = input->Ask("Password again: ", "the password");
    if (again.text() != password.text()) throw Failure("the two passwords differ");
  }
  // The checks run in this order: mismatch, empty, too long, zero byte. A zero byte would cut the
  // password short, since it is later copied and compared as a C string.
  if (password.empty()) throw Failure("the password is empty");
  if (password.text().size() > kMaxPasswordBytes) {
    throw Failure("the password is over " + std::to_string(kMaxPasswordBytes) + " bytes");
  }
  if (password.text().find('\0') != std::string::npos) {
    throw Failure("the password holds a zero byte");
  }
  return password;
}

// Validates every flag and the output name first. It then builds the record, encodes it, decodes
// it again to check the round trip, and writes the file only once every check has passed.
int RunCreate(const ParsedArgs& args) {
  ExpectOperands(args, 1, 1);
  const std::string out = args.operands[0];
  if (!args.Has("user")) throw UsageError("--user NAME is required");
  const std::string user = args.Value("user");
  // The limit is in bytes, not characters, so a name made of multi-byte characters reaches it
  // sooner.
  if (user.size() > kMaxUserNameBytes) {
    throw Failure("the user name is over " + std::to_string(kMaxUserNameBytes) +
                  " bytes (a longer name would read back empty)");
  }
  CheckValidInCodeSet(user, "the user name");
  const bool image_from_stdin = args.Value("image") == "-";
  const bool cert_from_stdin = args.Value("cert") == "-";
  if (image_from_stdin && cert_from_stdin) {
    throw UsageError("only one of --image and --cert can read standard input");
  }
  SecretInput secrets(args.Has("pin-stdin"));
  // Without a terminal the password is read from standard input, so standard input cannot also
  // carry the image or the certificate.
  if (!secrets.interactive() && (image_from_stdin || cert_from_stdin)) {
    throw UsageError("standard input is taken by the password; name a file instead of -");
  }
  // The output name is checked before any input is read or any password asked, so a refused output
  // stops the command at once.
  CheckOutput(out, OverwriteOf(args));

  RecordPtr record = NewRecord();
  std::memcpy(record->UserName, user.data(), user.size());
  if (args.Has("image")) {
    const std::string path = args.Value("image");
    // The read is capped at SEALCORE_IMAGE_SIZE bytes, which is the bound the copy into the record
    // relies on.
    Bytes image = ReadInput(path, SEALCORE_IMAGE_SIZE, "image");
    const ImageInfo info = ReadImageInfo(image.data(), image.size());
    // The header's size is needed only when --width or --height is missing. With both given, an
    // image of an unknown type is accepted.
    const bool need_size = !args.Has("width") || !args.Has("height");
    if (need_size && !info.has_size) {
      throw Failure(DisplayName(path) +
                    ": cannot tell the image's width and height (GIF, PNG, JPEG and BMP can be "
                    "read); give --width and --height");
    }
    std::memcpy(record->Image, image.data(), image.size());
    record->ImageLength = static_cast<int32_t>(image.size());
    record->ImageWidth = info.width;
    record->ImageHeight = info.height;
  }
  // The flags override the header values one at a time. For a 200 x 50 PNG with only --width 120,
  // the sample records 120 x 50.
  record->ImageWidth = args.IntValue("width", record->ImageWidth);
  record->ImageHeight = args.IntValue("height", record->ImageHeight);
  if (args.Has("cert")) {
    // The read is capped at SEALCORE_CERT_SIZE bytes, the bound the copy below relies on.
    Bytes cert = ReadInput(args.Value("cert"), SEALCORE_CERT_SIZE, "certificate");
    std::memcpy(record->Cert, cert.data(), cert.size());
    record->CertLength = static_cast<int32_t>(cert.size());
  }
  record->CertType = args.IntValue("cert-type", args.Has("cert") ? 1 : 0);

  // The password is asked only after every input has been read, so a bad file or flag fails before
  // any prompt appears.
  Secret password = AskNewPassword(&secrets);
  std::memcpy(record->PIN, password.text().data(), password.text().size());
  Bytes sample = EncodeSample(*record);

  // The sample format condenses white space in texts; a name or password
  // that would not read back as typed is refused rather than silently changed.
  RecordPtr back = DecodeSample(sample, out);
  // Both sides compare as C strings. Neither text can hold a zero byte: the password by the check
  // above, and the name because it came from the command line.
  if (std::strcmp(back->PIN, record->PIN) != 0) {
    throw Failure(
        "the password would not read back as typed (the sample format drops white space at its "
        "ends and joins runs of blanks)");
  }
  if (std::strcmp(back->UserName, record->UserName) != 0) {
    throw Failure(
        "the user name would not read back as given (the sample format drops white space at its "
        "ends and joins runs of blanks)");
  }
  // The file is written as a private file, new files getting mode 0600, because the sample holds
  // the password. The encoded bytes are wiped right after.
  WriteOutput(out, sample, OverwriteOf(args), /*private_file=*/true);
  platform::SecureZero(sample.data(), sample.size());
  return kExitOk;
}

// show --------------------------------------------------------------------

std::string ImageType(const SignInfoRecord& record) {
  // A zero or negative length reads as no image. Otherwise ReadImageInfo names the type, or
  // "unknown".
  if (record.ImageLength <= 0) return "none";
  return ReadImageInfo(record.Image, static_cast<size_t>(record.ImageLength)).type;
}

// Loads the sample, which may come from standard input, and builds the whole output in one string
// before printing it.
int RunShow(const ParsedArgs& args) {
  ExpectOperands(args, 1, 1);
  RecordPtr record = LoadSample(args.operands[0]);
  // Negative stored lengths are shown as 0 and are never used as sizes.
  const int32_t image_length = record->ImageLength > 0 ? record->ImageLength : 0;
  const int32_t cert_length = record->CertLength > 0 ? record->CertLength : 0;
  CertInfo cert;
  // The certificate counts as X.509 only when ReadCertInfo parses it. Otherwise the text output
  // marks it "(not X.509)" and JSON gives null.
  const bool is_x509 =
      cert_length > 0 && ReadCertInfo(record->Cert, static_cast<size_t>(cert_length), &cert);
  const std::string user = Field(record->UserName, sizeof record->UserName);
  const std::string pin = Field(record->PIN, sizeof record->PIN);
  std::string text;
  if (args.Has("json")) {
    const auto number = [](int64_t n) { return std::to_string(n); };
    // The user name and password are in the locale's code set, so they are converted to UTF-8
    // before JSON escaping. The certificate's texts go in as they are.
    text = "{\n  \"user_name\": " + JsonString(platform::NarrowToUtf8(user));
    if (args.Has("show-pin"))
      text += ",\n  \"password\": " + JsonString(platform::NarrowToUtf8(pin));
    text += ",\n  \"image_type\": " + JsonString(ImageType(*record));
    text += ",\n  \"image_length\": " + number(image_length);
    text += ",\n  \"width\": " + number(record->ImageWidth);
    text += ",\n  \"height\": " + number(record->ImageHeight);
    text += ",\n  \"cert_type\": " + number(record->CertType);
    text += ",\n  \"cert_length\": " + number(cert_length);
    text += ",\n  \"certificate\": ";
    if (is_x509) {
      text += "{\n    \"subject\": " + JsonString(cert.subject) +
              ",\n    \"issuer\": " + JsonString(cert.issuer) +
              ",\n    \"serial\": " + JsonString(cert.serial) +
              ",\n    \"not_before\": " + JsonString(cert.not_before) +
              ",\n    \"not_after\": " + JsonString(cert.not_after) + "\n  }";
    } else {
      text += "null";
    }
    text += "\n}\n";
  } else {
    // Sample texts are read in the locale's code set, while the certificate's subject and issuer
    // are read as UTF-8.
    text = "User name:    " + NarrowCaretText(user) + "\n";
    if (args.Has("show-pin")) text += "Password:     " + NarrowCaretText(pin) + "\n";
    text +=
        "Image:        " + ImageType(*record) + ", " + std::to_string(image_length) + " bytes\n";
    text += "Image size:   " + std::to_string(record->ImageWidth) + " x " +
            std::to_string(record->ImageHeight) + "\n";
    text += "Certificate:  type " + std::to_string(record->CertType) + ", " +
            std::to_string(cert_length) + " bytes" +
            (cert_length > 0 && !is_x509 ? " (not X.509)" : "") + "\n";
    if (is_x509) {
      text += "  Subject:    " + CaretText(cert.subject) + "\n";
      text += "  Issuer:     " + CaretText(cert.issuer) + "\n";
      text += "  Serial:     " + cert.serial + "\n";
      text += "  Not before: " + cert.not_before + "\n";
      text += "  Not after:  " + cert.not_after + "\n";
    }
  }
  Print(text);
  // With --show-pin the text holds the password, so it is wiped once written.
  platform::SecureZero(text.data(), text.size());
  return kExitOk;
}

// export-image, export-cert -----------------------------------------------

int RunExportImage(const ParsedArgs& args) {
  ExpectOperands(args, 2, 2);
  // The output is checked before the sample is loaded, so a refused output fails without reading
  // any input.
  CheckOutput(args.operands[1], OverwriteOf(args));
  RecordPtr record = LoadSample(args.operands[0]);
  if (record->ImageLength <= 0) {
    throw Failure(DisplayName(args.operands[0]) + ": the sample holds no image");
  }
  // The image is written as stored, without the private file mode that create uses.
  WriteOutput(args.operands[1], record->Image, static_cast<size_t>(record->ImageLength),
              OverwriteOf(args));
  return kExitOk;
}

// Works like export-image, but chooses between the stored bytes and their PEM form.
int RunExportCert(const ParsedArgs& args) {
  ExpectOperands(args, 2, 2);
  CheckOutput(args.operands[1], OverwriteOf(args));
  RecordPtr record = LoadSample(args.operands[0]);
  if (record->CertLength <= 0) {
    throw Failure(DisplayName(args.operands[0]) + ": the sample holds no certificate");
  }
  const size_t length = static_cast<size_t>(record->CertLength);
  // Without --pem the bytes go out unchanged, whatever their format.
  if (!args.Has("pem")) {
    WriteOutput(args.operands[1], record->Cert, length, OverwriteOf(args));
    return kExitOk;
  }
  std::string pem;
  // CertificateToPem fails on anything that is not X.509.
  if (!CertificateToPem(record->Cert, length, &pem)) {
    throw Failure(DisplayName(args.operands[0]) +
                  ": the certificate is not X.509, so it has no PEM form");
  }
  WriteOutput(args.operands[1], reinterpret_cast<const unsigned char*>(pem.data()), pem.size(),
              OverwriteOf(args));
  return kExitOk;
}

}  // namespace

std::vector<Command> SampleCommands() {
  std::vector<Command> commands = {
      {"create",
       "make a signature sample",
       "Usage: sealtool create OUT.sign --user NAME [--image FILE]\n"
       "                      [--width N --height N] [--cert FILE [--cert-type N]]\n"
       "                      [--force] [--pin-stdin]\n"
       "Makes a signature sample. The password is asked for twice on a terminal, or\n"
       "read as one line of standard input (always with --pin-stdin).\n"
       "  --user NAME      the signer's name, at most " + std::to_string(SEALCORE_NAME_MAX_BYTES) + " bytes\n"
       "  --image FILE     the seal image, at most 12288 bytes (a GIF for sealpin)\n"
       "  --width, --height  the image's size; read from a GIF, PNG, JPEG or BMP\n"
       "                   header when not given\n"
       "  --cert FILE      the certificate (DER as a rule), at most 2048 bytes\n"
       "  --cert-type N    the certificate's type; 1 with --cert, else 0\n"
       "  --force          replace OUT.sign when it exists\n"
       "The password takes 1 to 20 bytes; a line of over 1024 bytes is not read on.\n"
       "Names that are not valid text in the locale's code set, and names and\n"
       "passwords that the sample would give back changed (white space at either end,\n"
       "runs of blanks), are refused; a password is otherwise kept byte for byte.\n"
       "Named input files must be regular files.\n"
       "A new file is made with mode 0600.\n",
       {{"user", true},
        {"image", true},
        {"width", true},
        {"height", true},
        {"cert", true},
        {"cert-type", true},
        {"force", false},
        {"pin-stdin", false}},
       RunCreate},
      {"show",
       "print what a signature sample holds",
       "Usage: sealtool show IN.sign [--json] [--show-pin]\n"
       "Prints the user name, the image's type, length, width and height, the\n"
       "certificate's type and length, and its subject, issuer, serial number and\n"
       "validity when it is an X.509 certificate. IN.sign may be - for standard input;\n"
       "a named file must be a regular file (a FIFO or device is refused).\n"
       "Control characters in texts are shown in caret form (^[ for ESC, M-^[ for\n"
       "U+009B) and, in UTF-8, bytes that are not valid text as \\xNN, so that no\n"
       "text can act on the terminal.\n"
       "  --json       one JSON object instead (texts in UTF-8, control characters\n"
       "               as \\uXXXX)\n"
       "  --show-pin   print the password too\n",
       {{"json", false}, {"show-pin", false}},
       RunShow},
      {"export-image",
       "write a sample's seal image to a file",
       "Usage: sealtool export-image IN.sign OUT [--force]\n"
       "Writes the seal image as stored. Either name may be -.\n",
       {{"force", false}},
       RunExportImage},
      {"export-cert",
       "write a sample's certificate to a file",
       "Usage: sealtool export-cert IN.sign OUT [--pem] [--force]\n"
       "Writes the certificate as stored, or in PEM form with --pem (X.509 only).\n"
       "Either name may be -.\n",
       {{"pem", false}, {"force", false}},
       RunExportCert},
  };
  // passwd goes third, after create and show, so --help lists create, show, passwd, export-image
  // and export-cert.
  commands.insert(commands.begin() + 2, PasswdCommand());
  return commands;
}

}  // namespace sealtool
