/* QENPki_x64: signing and verifying with software credentials (PKCS#12 files,
 * also called PFX) over OpenSSL 3.
 *
 * Algorithms, chosen by the key:
 *  - RSA keys: RSASSA-PKCS1-v1_5 with SHA-256 (RFC 8017, 8.2); the signature is
 *    as long as the modulus.
 *  - EC keys on a named curve (P-256 and the like): ECDSA with SHA-256; the
 *    signature is the DER SEQUENCE of r and s (at most 72 bytes for P-256).
 *  - SM2 keys: SM2 with SM3 (GB/T 32918.2) under the default distinguishing
 *    identity "1234567812345678"; the signature is DER as for ECDSA.
 * Other keys (DSA, Ed25519, ...) are refused.
 *
 * Conventions:
 *  - Every buffer belongs to the caller. Lengths are 32-bit ints; an in/out
 *    length is, on entry, the size of the caller's buffer and, on exit, the
 *    number of bytes written; when the buffer is too small nothing is written
 *    and the needed size comes back through the length with
 *    QENPKI_ERR_BUFFER_TOO_SMALL. A null output buffer asks for the size that
 *    way.
 *  - No call keeps state for the next; any thread may call at any time.
 *  - Only the signature is checked when verifying: whether the certificate is
 *    trusted, within its validity period or revoked is the caller's matter.
 *  - PFX files whose contents are enciphered with RC2-40 or other ciphers
 *    that OpenSSL 3 keeps in its "legacy" provider (older Windows exports)
 *    are read too: the library deciphers PFX files in an OpenSSL library
 *    context of its own, which has that provider; the calling process's
 *    default context is left as the process set it up.
 *  - The certificate of a PFX is the one whose public key belongs to the
 *    PFX's private key (the first key, when a PFX holds several).
 *  - Private keys and passwords are not copied beyond the call; OpenSSL wipes
 *    the key material it decoded when the call ends.
 */
#ifndef QENPKI_H
#define QENPKI_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define QENPKI_CALL __stdcall
#else
#define QENPKI_CALL
#endif

/* Result codes. */
#define QENPKI_OK 0
/* A null pointer where data is needed, a negative length, or a credential
 * size other than sizeof(QenPfxCredential). */
#define QENPKI_ERR_ARGUMENTS 1
/* The PFX bytes are not a PKCS#12 structure that can be read, or they hold no
 * private key (for signing) or no certificate of that key (for PkiGetPfxCert),
 * or the key is of a kind listed above as refused. */
#define QENPKI_ERR_CREDENTIAL 2
/* The PFX's integrity check fails under the password: a wrong password. */
#define QENPKI_ERR_PASSWORD 3
/* The signature does not match the data and the certificate's key (also for
 * signature bytes that are not a well-formed signature at all). */
#define QENPKI_ERR_BAD_SIGNATURE 4
/* The certificate bytes are not exactly one DER X.509 certificate, or its key
 * is of a kind this library does not verify. */
#define QENPKI_ERR_CERTIFICATE 5
/* The output buffer is smaller than the result; the needed size is in the
 * length. */
#define QENPKI_ERR_BUFFER_TOO_SMALL 6
/* OpenSSL failed for another reason (in practice: out of memory). */
#define QENPKI_ERR_INTERNAL 7

/* A PFX credential. The same structure is declared in sealcore.h for callers
 * of QENPfxSignature and QENGetPubCert.
 *  pfx        the PKCS#12 file's bytes (DER);
 *  pfxLength  their number, 1 or more;
 *  password   the PFX password, zero-terminated, as the bytes that protect
 *             the file (UTF-8 for files made by OpenSSL); null for a file
 *             made without a password. */
#ifndef QEN_PFX_CREDENTIAL_DEFINED
#define QEN_PFX_CREDENTIAL_DEFINED
typedef struct QenPfxCredential {
  const unsigned char* pfx;
  int pfxLength;
  const char* password;
} QenPfxCredential;
#endif

/* PkiVerifySign checks a signature made over |data| with the key of
 * |certificate|.
 *
 * |data|, |dataLength|            the signed bytes (|data| may be null when
 *                                 the length is 0);
 * |signature|, |signatureLength|  the signature, in the form given above for
 *                                 the certificate's key;
 * |certificate|, |certificateLength|  one X.509 certificate, DER, nothing
 *                                 after it.
 * Returns QENPKI_OK when the signature is valid, QENPKI_ERR_BAD_SIGNATURE,
 * QENPKI_ERR_CERTIFICATE, QENPKI_ERR_ARGUMENTS or QENPKI_ERR_INTERNAL. */
int QENPKI_CALL PkiVerifySign(const unsigned char* data, int dataLength,
                              const unsigned char* signature, int signatureLength,
                              const unsigned char* certificate, int certificateLength);

/* PkiPfxSign signs |data| with the private key of a PFX credential.
 *
 * |credential|      the credential; |credentialSize| must be
 *                   sizeof(QenPfxCredential).
 * |data|, |dataLength|  the bytes to sign (|data| may be null when the length
 *                   is 0).
 * |signature|       receives the signature.
 * |signatureLength| in: the size of |signature|; out: the signature's length,
 *                   or the needed size with QENPKI_ERR_BUFFER_TOO_SMALL (256
 *                   bytes for RSA-2048, at most 72 for P-256 and SM2).
 * Returns QENPKI_OK, QENPKI_ERR_ARGUMENTS, QENPKI_ERR_CREDENTIAL,
 * QENPKI_ERR_PASSWORD, QENPKI_ERR_BUFFER_TOO_SMALL or QENPKI_ERR_INTERNAL.
 * ECDSA and SM2 signatures vary in length by a few bytes from call to call:
 * the size asked for is the largest possible. */
int QENPKI_CALL PkiPfxSign(const QenPfxCredential* credential, int credentialSize,
                           const unsigned char* data, int dataLength, unsigned char* signature,
                           int* signatureLength);

/* PkiGetPfxCert gives the certificate of a PFX credential's private key (the
 * leaf; the chain's other certificates are not returned).
 *
 * |credential|, |credentialSize|  as for PkiPfxSign.
 * |certificate|        receives the certificate, DER.
 * |certificateLength|  in: the size of |certificate|; out: the certificate's
 *                      length, or the needed size with
 *                      QENPKI_ERR_BUFFER_TOO_SMALL.
 * Returns QENPKI_OK, QENPKI_ERR_ARGUMENTS, QENPKI_ERR_CREDENTIAL (also when
 * the PFX holds no certificate for its key), QENPKI_ERR_PASSWORD,
 * QENPKI_ERR_BUFFER_TOO_SMALL or QENPKI_ERR_INTERNAL. */
int QENPKI_CALL PkiGetPfxCert(const QenPfxCredential* credential, int credentialSize,
                              unsigned char* certificate, int* certificateLength);

#ifdef __cplusplus
}
#endif

#endif /* QENPKI_H */
