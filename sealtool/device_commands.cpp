// token and pfx: key devices and software credentials through sealcore's
// QENUkey* and PKI exports, for signers who keep their sample on a token.
#include <p11-kit/pkcs11.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cert_info.h"
#include "command.h"
#include "device_results.h"
#include "file_io.h"
#include "output_text.h"
#include "pfx_credential.h"
#include "platform/secure_zero.h"
#include "qenpki.h"
#include "sample_record.h"
#include "sealcore.h"
#include "secret_input.h"

namespace sealtool {

namespace {

// Cap for files to sign or verify (1 GiB); ReadInput throws a Failure naming the file when one is
// larger.
constexpr size_t kMaxSignedFile = 1u << 30;

// One connection to the key device, closed when it goes.
class TokenConnection {
 public:
  explicit TokenConnection(const std::string& family) : family_(family) {
    // If CheckKey throws here, the object was never constructed, so the destructor does not run
    // and no disconnect follows a failed connect.
    CheckKey(QENUkeyConnect(family_.c_str(), &handle_), "QENUkeyConnect");
  }
  // Disconnects with the same family and handle used to connect; its result is not checked.
  ~TokenConnection() { QENUkeyDisconnect(family_.c_str(), handle_); }
  TokenConnection(const TokenConnection&) = delete;
  TokenConnection& operator=(const TokenConnection&) = delete;

  const char* family() const { return family_.c_str(); }
  int handle() const { return handle_; }

  void Login(SecretInput* secrets) {
    Secret pin = secrets->Ask("PIN for the key device: ", "the PIN");
    // The PIN goes to the library with an explicit int length. A nonzero result, such as a wrong
    // PIN, throws a Failure.
    CheckKey(
        QENUkeyVerifyPin(family(), handle_, pin.text().data(), static_cast<int>(pin.text().size())),
        "QENUkeyVerifyPin");
  }

  Bytes Certificate() {
    // Starts at 4096 bytes. FillKey grows the buffer when the library answers CKR_BUFFER_TOO_SMALL
    // with a larger length, and cuts it to the returned length on success.
    return FillKey("QENUkeyGetPubCert", 4096, [this](unsigned char* out, int* length) {
      return QENUkeyGetPubCert(family(), handle_, out, length);
    });
  }

  std::string Serial() {
    // The library writes char text; the returned length, not a terminator, decides how many bytes
    // go into the string.
    Bytes serial = FillKey("QENUkeyGetSerialNumber", 64, [this](unsigned char* out, int* length) {
      return QENUkeyGetSerialNumber(family(), handle_, reinterpret_cast<char*>(out), length);
    });
    return std::string(serial.begin(), serial.end());
  }

  Bytes ReadSignInfo() {
    return FillKey("QENUkeyReadSignInfo", 64 * 1024, [this](unsigned char* out, int* length) {
      return QENUkeyReadSignInfo(family(), handle_, out, length);
    });
  }

 private:
  std::string family_;
  int handle_ = 0;
};

std::string FamilyOf(const ParsedArgs& args) {
  const std::string family = args.Value("family", QEN_DEVICE_HAITAIUKEY);
  // Only the two supported families pass. The message is joined by literal concatenation, so both
  // macros must expand to string literals.
  if (family != QEN_DEVICE_HAITAIUKEY && family != QEN_DEVICE_HAITAIUKEYT) {
    throw UsageError("--family is " QEN_DEVICE_HAITAIUKEY " or " QEN_DEVICE_HAITAIUKEYT);
  }
  return family;
}

void WriteCertificate(const std::string& out, const Bytes& der, const ParsedArgs& args) {
  if (!args.Has("pem")) {
    WriteOutput(out, der, OverwriteOf(args));
    return;
  }
  std::string pem;
  // CertificateToPem fails for bytes that do not parse, and then no file is written.
  if (!CertificateToPem(der.data(), der.size(), &pem)) {
    throw Failure("the certificate is not X.509, so it has no PEM form");
  }
  WriteOutput(out, reinterpret_cast<const unsigned char*>(pem.data()), pem.size(),
              OverwriteOf(args));
}

// Secrets read from standard input leave it to the secrets alone.
void ClaimStdin(const SecretInput& secrets, const std::string& path) {
  // With interactive input the secret comes from the terminal, so "-" is allowed. Otherwise a
  // command such as "token write -" is refused before anything reads standard input.
  if (path == "-" && !secrets.interactive()) {
    throw UsageError("standard input is taken by the PIN or password; name a file instead of -");
  }
}

// token -------------------------------------------------------------------

int RunToken(const ParsedArgs& args) {
  if (args.operands.empty()) throw UsageError("missing action");
  // Operand 0 is the action, and ExpectOperands counts it: (1, 1) allows no further operand, and
  // (2, 3) allows one or two.
  const std::string action = args.operands[0];
  const std::string family = FamilyOf(args);
  // Built for every action, even those that ask for no PIN, so --pin-stdin is accepted throughout.
  SecretInput secrets(args.Has("pin-stdin"));
  // Returns operand |index| or |fallback|; for "token cert" with no OUT, operand(1, "-") gives
  // standard output.
  const auto operand = [&args](size_t index, const char* fallback) {
    return args.operands.size() > index ? args.operands[index] : std::string(fallback);
  };

  if (action == "list") {
    ExpectOperands(args, 1, 1);
    if (family == QEN_DEVICE_HAITAIUKEY) {
      // The existence check runs only for HAITAIUKEY; HAITAIUKEYT goes straight to connecting.
      CheckKey(QENUkeyCheckEKeyExist(family.c_str()), "QENUkeyCheckEKeyExist");
    }
    TokenConnection token(family);
    std::string line = family + ": serial " + CaretText(token.Serial());
    const Bytes cert = token.Certificate();
    CertInfo info;
    // The subject is added only when the certificate parses; otherwise the line ends after the
    // serial.
    if (ReadCertInfo(cert.data(), cert.size(), &info)) {
      line += ", certificate " + CaretText(info.subject);
    }
    std::puts(line.c_str());
  } else if (action == "serial") {
    ExpectOperands(args, 1, 1);
    TokenConnection token(family);
    std::puts(CaretText(token.Serial()).c_str());
  } else if (action == "cert") {
    ExpectOperands(args, 1, 2);
    const std::string out = operand(1, "-");
    // Checked before connecting, so an existing OUT without --force fails before the device is
    // opened.
    CheckOutput(out, OverwriteOf(args));
    TokenConnection token(family);
    WriteCertificate(out, token.Certificate(), args);
  } else if (action == "read") {
    ExpectOperands(args, 1, 2);
    const std::string out = operand(1, "-");
    CheckOutput(out, OverwriteOf(args));
    TokenConnection token(family);
    // Login comes before the read; the usage text says reading the sample needs the PIN.
    token.Login(&secrets);
    Bytes data = token.ReadSignInfo();
    // Written as a private file, mode 0600 less the umask.
    WriteOutput(out, data, OverwriteOf(args), /*private_file=*/true);
    platform::SecureZero(data.data(), data.size());
  } else if (action == "write") {
    ExpectOperands(args, 2, 2);
    // Runs before ReadInput so that a piped PIN is not swallowed as the sample.
    ClaimStdin(secrets, args.operands[1]);
    Bytes sample = ReadInput(args.operands[1], kMaxSampleFile, "signature sample");
    // The decoded sample is discarded; the bytes stored on the token are the file's bytes as read.
    DecodeSample(sample, args.operands[1]);  // only samples go on the token
    // The device is opened only after the input has been read and checked, so a bad file fails
    // before the PIN is asked for.
    TokenConnection token(family);
    token.Login(&secrets);
    CheckKey(QENUkeyWriteSignInfo(token.family(), token.handle(), sample.data(),
                                  static_cast<int>(sample.size())),
             "QENUkeyWriteSignInfo");
    platform::SecureZero(sample.data(), sample.size());
  } else if (action == "delete") {
    ExpectOperands(args, 1, 1);
    TokenConnection token(family);
    token.Login(&secrets);
    CheckKey(QENUkeyDeleteSignInfo(token.family(), token.handle()), "QENUkeyDeleteSignInfo");
  } else if (action == "sign") {
    ExpectOperands(args, 2, 3);
    ClaimStdin(secrets, args.operands[1]);
    const std::string out = operand(2, "-");
    CheckOutput(out, OverwriteOf(args));
    // The data are read whole before connecting; a file over kMaxSignedFile fails here.
    const Bytes data = ReadInput(args.operands[1], kMaxSignedFile, "file to sign");
    TokenConnection token(family);
    token.Login(&secrets);
    // Starts at 1024 bytes; this call gets the family but not the connection handle.
    const Bytes signature =
        FillKey("QENUkeySignature", 1024, [&](unsigned char* buffer, int* length) {
          return QENUkeySignature(token.family(), data.data(), static_cast<int>(data.size()),
                                  buffer, length);
        });
    WriteOutput(out, signature, OverwriteOf(args));
  } else {
    throw UsageError("unknown action '" + action + "'");
  }
  return kExitOk;
}

// pfx ---------------------------------------------------------------------

int RunPfx(const ParsedArgs& args) {
  if (args.operands.empty()) throw UsageError("missing action");
  const std::string action = args.operands[0];
  SecretInput secrets(args.Has("pin-stdin"));
  if (action == "cert") {
    ExpectOperands(args, 2, 3);
    // OUT is operand 2, after the action and PFX; without it the output is standard output.
    const std::string out = args.operands.size() > 2 ? args.operands[2] : "-";
    // CheckOutput comes before ClaimStdin and before the credential, which is given the secrets,
    // so a refused OUT fails before any password prompt.
    CheckOutput(out, OverwriteOf(args));
    ClaimStdin(secrets, args.operands[1]);
    PfxCredential credential(args.operands[1], &secrets);
    // Growth starts at 4096 bytes and follows QENPKI_ERR_BUFFER_TOO_SMALL; a nonzero final result
    // throws through CheckPki.
    const Bytes cert = FillPki("QENGetPubCert", 4096, [&](unsigned char* buffer, int* length) {
      return QENGetPubCert(QEN_CREDENTIAL_PFX, credential.get(), credential.size(), buffer, length);
    });
    WriteCertificate(out, cert, args);
  } else if (action == "sign") {
    ExpectOperands(args, 3, 4);
    const std::string out = args.operands.size() > 3 ? args.operands[3] : "-";
    CheckOutput(out, OverwriteOf(args));
    ClaimStdin(secrets, args.operands[1]);
    // Both PFX and IN are checked, so neither may be "-" when the password comes from standard
    // input.
    ClaimStdin(secrets, args.operands[2]);
    const Bytes data = ReadInput(args.operands[2], kMaxSignedFile, "file to sign");
    PfxCredential credential(args.operands[1], &secrets);
    const Bytes signature =
        FillPki("QENPfxSignature", 1024, [&](unsigned char* buffer, int* length) {
          return QENPfxSignature(QEN_CREDENTIAL_PFX, credential.get(), credential.size(),
                                 data.data(), static_cast<int>(data.size()), buffer, length);
        });
    WriteOutput(out, signature, OverwriteOf(args));
  } else if (action == "verify") {
    // Exactly CERT, IN and SIGNATURE must follow the action. No secret is needed, so ClaimStdin is
    // not called.
    ExpectOperands(args, 4, 4);
    const Bytes cert = ReadInput(args.operands[1], kMaxPfxFile, "certificate");
    Bytes der;
    // der receives the DER form whether the file held DER or PEM; anything else is a Failure
    // naming the file.
    if (!CertificateToDer(cert.data(), cert.size(), &der)) {
      throw Failure(DisplayName(args.operands[1]) + ": not an X.509 certificate");
    }
    const Bytes data = ReadInput(args.operands[2], kMaxSignedFile, "signed file");
    const Bytes signature = ReadInput(args.operands[3], 64 * 1024, "signature");
    const int result = QENVerifySignData(data.data(), static_cast<int>(data.size()),
                                         signature.data(), static_cast<int>(signature.size()),
                                         der.data(), static_cast<int>(der.size()));
    // A mismatch is caught before CheckPki, so its message carries no call name or code; it still
    // exits with status 1 as a Failure.
    if (result == QENPKI_ERR_BAD_SIGNATURE) {
      throw Failure("the signature does not match the data and the certificate");
    }
    CheckPki(result, "QENVerifySignData");
    // Printed only when the result was 0, since CheckPki throws on anything else.
    std::puts("Signature verified.");
  } else {
    throw UsageError("unknown action '" + action + "'");
  }
  return kExitOk;
}

}  // namespace

std::vector<Command> DeviceCommands() {
  // Each command lists its options, and ParseArgs rejects any other, so "pfx verify --family" is a
  // UsageError.
  return {
      {"token",
       "key device: list, cert, serial, read, write, delete, sign",
       "Usage: sealtool token list|serial [--family F]\n"
       "       sealtool token cert [OUT] [--pem] [--family F] [--force]\n"
       "       sealtool token read [OUT] [--family F] [--force] [--pin-stdin]\n"
       "       sealtool token write IN.sign [--family F] [--pin-stdin]\n"
       "       sealtool token delete [--family F] [--pin-stdin]\n"
       "       sealtool token sign IN [OUT] [--family F] [--force] [--pin-stdin]\n"
       "Works with the key device through the QENUkey* exports:\n"
       "  list    the device's family, serial number and certificate subject\n"
       "  serial  the serial number\n"
       "  cert    the device's certificate, DER (PEM with --pem)\n"
       "  read    the signature sample stored on the device (needs the PIN)\n"
       "  write   stores IN.sign, which must be a signature sample (needs the PIN)\n"
       "  delete  removes the stored sample (needs the PIN)\n"
       "  sign    signs IN with the device's key: RSA PKCS#1 v1.5 or ECDSA (r and s,\n"
       "          not DER) with SHA-256 (needs the PIN)\n"
       "F is HAITAIUKEY (the default) or HAITAIUKEYT. OUT defaults to standard output.\n"
       "The PIN is asked for without echo on a terminal, or read as one line of\n"
       "standard input (always with --pin-stdin). The device is the PKCS#11 token that\n"
       "SEALKIT_PKCS11_MODULE and SEALKIT_PKCS11_TOKEN name (see the README).\n",
       {{"family", true}, {"pem", false}, {"force", false}, {"pin-stdin", false}},
       RunToken},
      {"pfx",
       "PFX credential: cert, sign, verify",
       "Usage: sealtool pfx cert PFX [OUT] [--pem] [--force] [--pin-stdin]\n"
       "       sealtool pfx sign PFX IN [OUT] [--force] [--pin-stdin]\n"
       "       sealtool pfx verify CERT IN SIGNATURE\n"
       "Works with a PKCS#12 (PFX) file through QENGetPubCert, QENPfxSignature and\n"
       "QENVerifySignData:\n"
       "  cert    the certificate of the PFX's key, DER (PEM with --pem)\n"
       "  sign    signs IN: RSA PKCS#1 v1.5 or ECDSA with SHA-256, SM2 with SM3\n"
       "  verify  checks SIGNATURE over IN with CERT (DER or PEM); exit status 0 when\n"
       "          it matches, 1 when not. The certificate itself is not judged.\n"
       "The PFX password is asked for without echo on a terminal, or read as one line\n"
       "of standard input (always with --pin-stdin). OUT defaults to standard output.\n",
       {{"pem", false}, {"force", false}, {"pin-stdin", false}},
       RunPfx},
  };
}

}  // namespace sealtool
