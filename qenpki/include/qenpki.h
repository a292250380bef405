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
 *  - A PFX made without a password carries its integrity check (MAC) under
 *    no password at all or under the empty one, depending on the tool that
 *    made it (OpenSSL's PKCS12_create with a null password makes the first).
 *    A null password and "" are taken alike: the MAC is checked under no
 *    password, then under the empty one, as OpenSSL's own PKCS12_parse and
 *    "openssl pkcs12 -passin pass:" do, and the contents are deciphered
 *    under the one that passed. Any other password is tried as given only.
 *  - A PFX names the iteration counts of the key derivations behind its MAC
 *    and its enciphered parts; those above the bounds given below
 *    (QENPKI_MAX_PFX_ITERATIONS) are refused before the derivation starts.
 *  - Private keys and passwords are not copied beyond the call; OpenSSL wipes
 *    the key material it decoded when the call ends.
 */
#ifndef QENPKI_H
#define QENPKI_H

#ifdef __cplusplus
extern "C" {
#endif

/* Every function below is declared QENPKI_API ... QENPKI_CALL. QENPKI_CALL
 * is the calling convention: __stdcall on 32-bit Windows (64-bit compilers
 * ignore the keyword), the platform's C convention elsewhere. QENPKI_API is
 * the one switch between the library's own build, which defines
 * QENPKI_BUILDING, and its callers, which leave it undefined and on Windows
 * import the functions. Elsewhere the functions are visible in the shared
 * library whatever visibility the caller compiles with.
 *
 * QENPki_x64.dll exports the functions by ordinal only, with no names in its
 * export table: PkiVerifySign 1, PkiPfxSign 3, PkiGetPfxCert 4 (2 is not
 * used). Its import library binds a caller compiled with this header by
 * those ordinals; GetProcAddress takes MAKEINTRESOURCEA(ordinal). The
 * library's module-definition file is the one list of its exports, so its
 * own build marks none. */
#if defined(_WIN32)
#if defined(QENPKI_BUILDING)
#define QENPKI_API
#else
#define QENPKI_API __declspec(dllimport)
#endif
#define QENPKI_CALL __stdcall
#elif defined(__GNUC__)
#define QENPKI_API __attribute__((visibility("default")))
#define QENPKI_CALL
#else
#define QENPKI_API
#define QENPKI_CALL
#endif

/* Result codes. */
#define QENPKI_OK 0
/* A null pointer where data is needed, a negative length, or a credential
 * size other than sizeof(QenPfxCredential). */
#define QENPKI_ERR_ARGUMENTS 1
/* The PFX bytes are not a PKCS#12 structure that can be read, or they hold no
 * private key (for signing) or no certificate of that key (for PkiGetPfxCert),
 * or the key is of a kind listed above as refused, or the PFX asks for more
 * key-derivation work than QENPKI_MAX_PFX_ITERATIONS and
 * QENPKI_MAX_PFX_TOTAL_ITERATIONS allow. */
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

/* Bounds on the key derivations a PFX asks for. Its MAC and each of its
 * enciphered parts (an enciphered safe, a shrouded private key) name the
 * iteration count their key is derived with; a crafted file naming 2^31 - 1
 * would keep a call busy for many minutes. Counted are the iteration count
 * of the MAC (MacData), of PBES1 and of PKCS#12's own encryption schemes,
 * of PBKDF2 under PBES2, and N * r * p of scrypt under PBES2. A PFX is
 * refused with QENPKI_ERR_CREDENTIAL, before any key is derived with it, when
 *  - one of those counts is above QENPKI_MAX_PFX_ITERATIONS, or
 *  - they add up to more than QENPKI_MAX_PFX_TOTAL_ITERATIONS: the MAC's
 *    once for every password tried (twice for a null or empty password),
 *    and those of every enciphered safe and every shrouded key, whether the
 *    call needs the key or not, or
 *  - an enciphered part uses PBES2 with a key derivation other than PBKDF2
 *    and scrypt, or parameters whose count cannot be read.
 * The counts the file shows as it is (the MAC's, the enciphered safes', the
 * keys in safes that are not enciphered) are checked before the password,
 * so such a file gives QENPKI_ERR_CREDENTIAL under any password; a key inside
 * an enciphered safe is checked once that safe has been deciphered.
 * Real files stay far below: OpenSSL writes 2048 iterations, Windows 2000,
 * Java's keytool 10,000, and the strongest current advice for PBKDF2 is
 * 600,000 (SHA-256) and 1,300,000 (SHA-1). On a current processor one
 * derivation at QENPKI_MAX_PFX_ITERATIONS takes about a second, a whole PFX
 * at QENPKI_MAX_PFX_TOTAL_ITERATIONS a few seconds. */
#define QENPKI_MAX_PFX_ITERATIONS 2000000
#define QENPKI_MAX_PFX_TOTAL_ITERATIONS 10000000

/* A PFX credential. The same structure is declared in sealcore.h for callers
 * of QENPfxSignature and QENGetPubCert.
 *  pfx        the PKCS#12 file's bytes (DER);
 *  pfxLength  their number, 1 or more;
 *  password   the PFX password, zero-terminated, as the bytes that protect
 *             the file (UTF-8 for files made by OpenSSL); null or "" for a
 *             file made without a password (both forms open it, see
 *             above). */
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
QENPKI_API int QENPKI_CALL PkiVerifySign(const unsigned char* data, int dataLength,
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
 * Returns QENPKI_OK, QENPKI_ERR_ARGUMENTS, QENPKI_ERR_CREDENTIAL (also for a
 * PFX over the iteration bounds), QENPKI_ERR_PASSWORD,
 * QENPKI_ERR_BUFFER_TOO_SMALL or QENPKI_ERR_INTERNAL.
 * ECDSA and SM2 signatures vary in length by a few bytes from call to call:
 * the size asked for is the largest possible. */
QENPKI_API int QENPKI_CALL PkiPfxSign(const QenPfxCredential* credential, int credentialSize,
                                      const unsigned char* data, int dataLength,
                                      unsigned char* signature, int* signatureLength);

/* PkiGetPfxCert gives the certificate of a PFX credential's private key (the
 * leaf; the chain's other certificates are not returned).
 *
 * |credential|, |credentialSize|  as for PkiPfxSign.
 * |certificate|        receives the certificate, DER.
 * |certificateLength|  in: the size of |certificate|; out: the certificate's
 *                      length, or the needed size with
 *                      QENPKI_ERR_BUFFER_TOO_SMALL.
 * Returns QENPKI_OK, QENPKI_ERR_ARGUMENTS, QENPKI_ERR_CREDENTIAL (also when
 * the PFX holds no certificate for its key, and for a PFX over the iteration
 * bounds), QENPKI_ERR_PASSWORD,
 * QENPKI_ERR_BUFFER_TOO_SMALL or QENPKI_ERR_INTERNAL. */
QENPKI_API int QENPKI_CALL PkiGetPfxCert(const QenPfxCredential* credential, int credentialSize,
                                         unsigned char* certificate, int* certificateLength);

#ifdef __cplusplus
}
#endif

#endif /* QENPKI_H */
