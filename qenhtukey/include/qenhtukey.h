/* QenHtUKey_x64: the key library. Works with a USB security key (or any
 * other PKCS#11 token) that holds a certificate, its private key, a user PIN
 * and a few data objects.
 *
 * Which module and token:
 *  - The PKCS#11 module is p11-kit's proxy ("p11-kit-proxy.so"), through
 *    which every module registered with p11-kit on the system is reached, so
 *    a token whose driver is installed works with no set-up. The environment
 *    variable SEALKIT_PKCS11_MODULE names another module instead (a file
 *    name, searched as the system searches for libraries, or a path).
 *  - Windows has no such proxy, so there the module must be named: without
 *    SEALKIT_PKCS11_MODULE (or with it empty) the library has no module, and
 *    every function returns CKR_LIBRARY_LOAD_FAILED. A bare file name is
 *    searched as LoadLibrary searches; a path is made absolute, and the
 *    module's own folder is searched for the DLLs it needs. Both variables
 *    are read from the wide environment, so a path or label may hold any
 *    characters, not only those of the ANSI code page.
 *  - SEALKIT_PKCS11_TOKEN, when set, names the token by its label (without
 *    the trailing blanks of the PKCS#11 field). Without it the token is the
 *    first slot whose token is initialised, requires a login and shows a
 *    certificate before login, so that an empty reader or a store of trusted
 *    certificates is never picked.
 *  - Both variables are read when the module is started: on the first call,
 *    and again on the first call after every connection has been closed (the
 *    module is shut down whenever the library holds no connection, so a token
 *    plugged in later is seen).
 *
 * Two families of operations, Key... and KeyT..., do the same work and keep
 * separate connection handles: a handle that one family gave out is refused
 * by the other, and by both once disconnected. Handles are positive and not
 * given out again within 2^30 - 1 connections of a family.
 *
 * Login state: PKCS#11 keeps one login state per token for the whole
 * process. This library asks for the PIN on every connection: operations that
 * need the private objects or the key (reading, writing and deleting the
 * sign-info object, signing) are refused on a connection whose own
 * KeyVerifyPin has not succeeded, even when another connection to the token
 * has logged in. A PIN check on a token that is logged in already logs it out
 * and in again with the PIN given; when that PIN is wrong, every connection
 * to the token is logged out.
 *
 * Threads: any thread may call at any time; the library runs one operation at
 * a time. A connection may be used from any thread.
 *
 * Results are PKCS#11 return values (CKR_*, as unsigned long in the PKCS#11
 * headers; all fit an int). Those the library gives itself:
 *   0x000 CKR_OK                      success;
 *   0x007 CKR_ARGUMENTS_BAD           a null pointer where one is needed, a
 *                                     negative length, a selector below 1;
 *   0x021 CKR_DATA_LEN_RANGE          sign-info data over
 *                                     QENHTUKEY_MAX_OBJECT_SIZE bytes;
 *   0x060 CKR_KEY_HANDLE_INVALID      the token has no private key that signs;
 *   0x063 CKR_KEY_TYPE_INCONSISTENT   the key is neither RSA nor EC;
 *   0x082 CKR_OBJECT_HANDLE_INVALID   the certificate or the sign-info object
 *                                     asked for is not on the token;
 *   0x0B3 CKR_SESSION_HANDLE_INVALID  an unknown handle, a handle of the
 *                                     other family or one disconnected;
 *   0x0E0 CKR_TOKEN_NOT_PRESENT       no token as described above;
 *   0x101 CKR_USER_NOT_LOGGED_IN      this connection has not checked the
 *                                     PIN (for KeySignData: no connection
 *                                     has);
 *   0x150 CKR_BUFFER_TOO_SMALL        the output buffer is too small: the
 *                                     needed size is in the length;
 *   0x1C2 CKR_LIBRARY_LOAD_FAILED     the module cannot be loaded, has no
 *                                     C_GetFunctionList, or (on Windows)
 *                                     none is named;
 *   0x002 CKR_HOST_MEMORY             out of memory.
 * Every other value is the module's own, unchanged; among them
 *   0x0A0 CKR_PIN_INCORRECT, 0x0A4 CKR_PIN_LOCKED (too many wrong PINs: the
 *   token's own rule), 0x0A1 CKR_PIN_INVALID, 0x0A2 CKR_PIN_LEN_RANGE,
 *   0x032 CKR_DEVICE_REMOVED, 0x030 CKR_DEVICE_ERROR.
 *
 * Output buffers: |length| is, on entry, the size of the caller's buffer and,
 * on exit, the number of bytes written. When the buffer is too small (or
 * null) nothing is written, the needed size is stored and the result is
 * CKR_BUFFER_TOO_SMALL.
 */
#ifndef QENHTUKEY_H
#define QENHTUKEY_H

#ifdef __cplusplus
extern "C" {
#endif

/* Every function below is declared QENHTUKEY_API ... QENHTUKEY_CALL.
 * QENHTUKEY_CALL is the calling convention: __stdcall on 32-bit Windows
 * (64-bit compilers ignore the keyword), the platform's C convention
 * elsewhere. QENHTUKEY_API is the one switch between the library's own
 * build, which defines QENHTUKEY_BUILDING, and its callers, which leave it
 * undefined and on Windows import the functions. Elsewhere the functions
 * are visible in the shared library whatever visibility the caller compiles
 * with.
 *
 * QenHtUKey_x64.dll exports the functions by ordinal only, with no names in
 * its export table: KeyConnect 1, KeyVerifyPin 2, KeyDisconnect 3,
 * KeyGetPubCert 4, KeyReadObject 5, KeyWriteObject 6, KeyDeleteObject 7,
 * KeyGetSerialNumber 8, KeySignData 10, KeyCheckExist 11, and KeyTConnect to
 * KeyTGetSerialNumber 12 to 19 in the order of their Key... counterparts (9
 * is not used). Its import library binds a caller compiled with this header
 * by those ordinals; GetProcAddress takes MAKEINTRESOURCEA(ordinal). The
 * library's module-definition file is the one list of its exports, so its
 * own build marks none. */
#if defined(_WIN32)
#if defined(QENHTUKEY_BUILDING)
#define QENHTUKEY_API
#else
#define QENHTUKEY_API __declspec(dllimport)
#endif
#define QENHTUKEY_CALL __stdcall
#elif defined(__GNUC__)
#define QENHTUKEY_API __attribute__((visibility("default")))
#define QENHTUKEY_CALL
#else
#define QENHTUKEY_API
#define QENHTUKEY_CALL
#endif

/* Largest sign-info object, in bytes, that KeyWriteObject accepts. */
#define QENHTUKEY_MAX_OBJECT_SIZE 65536

/* The CKA_APPLICATION value of every sign-info object this library writes.
 * The sign-info object |selector| is a token data object labelled
 * "sealkit sign info N" (N the selector in decimal) that is private
 * (CKA_PRIVATE true, so only a holder of the PIN can make one) and carries
 * this application. KeyReadObject, KeyWriteObject and KeyDeleteObject see
 * only such objects: a data object with the label that is public, or that
 * has another application or none (written by another program, or without
 * the PIN), is never read, replaced or removed. */
#define QENHTUKEY_SIGN_INFO_APPLICATION "sealkit"

/* KeyCheckExist returns CKR_OK when a token as described above is present,
 * else CKR_TOKEN_NOT_PRESENT (or the module's error). */
QENHTUKEY_API int QENHTUKEY_CALL KeyCheckExist(void);

/* KeyConnect opens a connection (a PKCS#11 session, read-write where the
 * token allows it) to the token and stores its handle in |*handle|, which is
 * written only on success. */
QENHTUKEY_API int QENHTUKEY_CALL KeyConnect(int* handle);

/* KeyVerifyPin logs the connection in with the user PIN: |pinLength| bytes at
 * |pin| (no terminator needed). A null |pin| with length 0 lets a token with
 * a PIN pad ask for the PIN itself. CKR_PIN_INCORRECT for a wrong PIN, which
 * counts towards the token's lock-out; CKR_PIN_LOCKED once the token is
 * locked. */
QENHTUKEY_API int QENHTUKEY_CALL KeyVerifyPin(int handle, const char* pin, int pinLength);

/* KeyDisconnect closes the connection; its handle is refused afterwards,
 * whatever the result. A connection to a token that was pulled out closes
 * with CKR_OK. */
QENHTUKEY_API int QENHTUKEY_CALL KeyDisconnect(int handle);

/* KeyGetPubCert writes the token's certificate (DER) to |certificate|: the
 * X.509 certificate whose CKA_ID is shared by a key on the token, else the
 * first X.509 certificate. Needs no PIN. */
QENHTUKEY_API int QENHTUKEY_CALL KeyGetPubCert(int handle, unsigned char* certificate,
                                               int* certificateLength);

/* KeyReadObject writes the bytes of the sign-info object |selector| (1 or
 * more; see QENHTUKEY_SIGN_INFO_APPLICATION) to |data|. Needs the PIN;
 * CKR_OBJECT_HANDLE_INVALID when the token holds no such object, also when
 * it holds only data objects with the label that are public or lack the
 * application. */
QENHTUKEY_API int QENHTUKEY_CALL KeyReadObject(int handle, unsigned char* data, int* dataLength,
                                               int selector);

/* KeyWriteObject creates the sign-info object |selector| with |dataLength|
 * bytes (0 to QENHTUKEY_MAX_OBJECT_SIZE) at |data|, or replaces it. Needs the
 * PIN. The new object is private and carries QENHTUKEY_SIGN_INFO_APPLICATION;
 * it is made before the old one is removed: a write that fails leaves the old
 * object as it was (should the process die in between, the token may hold
 * both, and a read gives either, each of them whole). Other data objects with
 * the same label stay on the token. */
QENHTUKEY_API int QENHTUKEY_CALL KeyWriteObject(int handle, const unsigned char* data,
                                                int dataLength, int selector);

/* KeyDeleteObject removes the sign-info object |selector| (all of them, should
 * a write have been cut short). Needs the PIN; CKR_OBJECT_HANDLE_INVALID when
 * there is none. Other data objects with the same label stay on the token. */
QENHTUKEY_API int QENHTUKEY_CALL KeyDeleteObject(int handle, int selector);

/* KeyGetSerialNumber writes the token's serial number as text (the PKCS#11
 * field without its trailing blanks) followed by a zero byte to |serial|.
 * |serialLength| in: the size of |serial|, which must hold the text and the
 * zero byte; out: the length of the text, the zero byte not counted. When
 * the buffer is too small, the size it needs (text and zero byte) comes back
 * with CKR_BUFFER_TOO_SMALL. Needs no PIN. */
QENHTUKEY_API int QENHTUKEY_CALL KeyGetSerialNumber(int handle, char* serial, int* serialLength);

/* KeySignData signs |dataLength| bytes at |data| with the token's private key
 * (the one whose CKA_ID matches the certificate's, else the first key that
 * signs), through the connection that most recently passed KeyVerifyPin and
 * is still open and logged in, of either family.
 *  - RSA keys: RSASSA-PKCS1-v1_5 with SHA-256 (CKM_SHA256_RSA_PKCS); the
 *    signature is as long as the modulus.
 *  - EC keys (P-256): ECDSA with SHA-256 (CKM_ECDSA_SHA256); the signature is
 *    r and s, each as long as the curve's order (64 bytes for P-256), not DER.
 * A token without those combined mechanisms gets the SHA-256 digest computed
 * here and signed with CKM_RSA_PKCS (as a DigestInfo) or CKM_ECDSA. */
QENHTUKEY_API int QENHTUKEY_CALL KeySignData(const unsigned char* data, int dataLength,
                                             unsigned char* signature, int* signatureLength);

/* The second family: the same operations, with handles of their own. */
QENHTUKEY_API int QENHTUKEY_CALL KeyTConnect(int* handle);
QENHTUKEY_API int QENHTUKEY_CALL KeyTVerifyPin(int handle, const char* pin, int pinLength);
QENHTUKEY_API int QENHTUKEY_CALL KeyTDisconnect(int handle);
QENHTUKEY_API int QENHTUKEY_CALL KeyTGetPubCert(int handle, unsigned char* certificate,
                                                int* certificateLength);
QENHTUKEY_API int QENHTUKEY_CALL KeyTReadObject(int handle, unsigned char* data, int* dataLength,
                                                int selector);
QENHTUKEY_API int QENHTUKEY_CALL KeyTWriteObject(int handle, const unsigned char* data,
                                                 int dataLength, int selector);
QENHTUKEY_API int QENHTUKEY_CALL KeyTDeleteObject(int handle, int selector);
QENHTUKEY_API int QENHTUKEY_CALL KeyTGetSerialNumber(int handle, char* serial, int* serialLength);

#ifdef __cplusplus
}
#endif

#endif /* QENHTUKEY_H */
