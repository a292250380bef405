// Reading the private key and its certificate out of a PFX credential.
#ifndef QENPKI_PFX_CREDENTIAL_H
#define QENPKI_PFX_CREDENTIAL_H

#include "qenpki.h"
#include "pki_openssl.h"

namespace qenpki {

struct PfxContents {
  KeyPtr key;    // never null after a successful read
  CertPtr cert;  // the key's certificate; null when the PFX holds none
};

// Checks |credential| (QENPKI_ERR_ARGUMENTS for a null pointer, a size other
// than sizeof(QenPfxCredential), null bytes or a length below 1), then the
// password (QENPKI_ERR_PASSWORD) and the contents (QENPKI_ERR_CREDENTIAL).
// Returns QENPKI_OK and fills |out| on success.
int ReadPfx(const QenPfxCredential* credential, int credentialSize, PfxContents* out);

}  // namespace qenpki

#endif
