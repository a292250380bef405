// A PFX file and its password, as the PKI library's exports (and sealcore's
// QENPfxSignature and QENGetPubCert, which pass them on) take them.
#ifndef SEALTOOL_PFX_CREDENTIAL_H
#define SEALTOOL_PFX_CREDENTIAL_H

#include <string>

#include "file_io.h"
#include "qenpki.h"
#include "secret_input.h"

namespace sealtool {

// Largest PFX (or certificate) file read; real ones take a few KiB.
constexpr size_t kMaxPfxFile = 1 << 20;

class PfxCredential {
 public:
  // Reads the file at |path|; a Failure when it cannot be read. The
  // password is still to be asked for.
  explicit PfxCredential(const std::string& path);
  // Reads the file, then asks for its password.
  PfxCredential(const std::string& path, SecretInput* secrets);
  ~PfxCredential();
  PfxCredential(const PfxCredential&) = delete;
  PfxCredential& operator=(const PfxCredential&) = delete;

  // Asks for the password ("Password for PATH: ", one line of standard input
  // when not on a terminal).
  void AskPassword(SecretInput* secrets);

  const QenPfxCredential* get() const { return &credential_; }
  int size() const { return static_cast<int>(sizeof credential_); }

 private:
  std::string path_;
  Bytes bytes_;
  Secret password_;
  QenPfxCredential credential_{};
};

}  // namespace sealtool

#endif
