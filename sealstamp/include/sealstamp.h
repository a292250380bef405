/* sealstamp: puts a signer's seal on a PDF page and signs the document so
 * that standard validators (poppler's pdfsig, Adobe Reader) accept it.
 *
 * What a stamp writes. The output is the input's bytes, unchanged, followed
 * by one incremental update that holds
 *  - the seal: an image XObject (8-bit RGB, Flate-compressed) with a soft
 *    mask (/SMask, 8-bit gray) when the image has any transparency, and a
 *    form XObject that draws it, the appearance of
 *  - a signature field: one widget annotation (/FT /Sig, printed and
 *    locked) on the page, its value
 *  - the signature dictionary: /Filter /Adobe.PPKLite, /SubFilter
 *    /ETSI.CAdES.detached, /ByteRange over the whole file but the /Contents
 *    value, /Contents (the CMS, hex, padded with zeros to the space
 *    reserved), /M (the signing time, UTC, from the system clock) and
 *    /Reason when one is given;
 *  - the page, revised with the widget appended to its /Annots (or the
 *    /Annots array revised instead, when the page refers to one elsewhere),
 *    and the interactive form (the catalog's /AcroForm, made when there is
 *    none) revised with the field appended to /Fields and /SigFlags 3;
 *  - a cross-reference section in the input's own style: a table with a
 *    trailer when the input's last section is a table, a cross-reference
 *    stream (uncompressed) when it is a stream; with /Prev (the input's
 *    last startxref), /Size, and the input's /Root, /Info and /ID as they
 *    were (an input without /Info or /ID gets none).
 * Revised objects keep their object and generation numbers; nothing else
 * of the input is written again, so earlier signatures stay valid.
 *
 * The CMS is a detached SignedData (PAdES baseline B-B): SHA-256 over the
 * bytes /ByteRange names; signed attributes content-type (id-data),
 * message-digest and signing-certificate-v2 (the signer certificate's
 * SHA-256 and issuer and serial number), and no signing-time (the time is
 * in /M); the signer's certificate and the chain given with it, each once;
 * signature algorithm sha256WithRSAEncryption for an RSA key and
 * ecdsa-with-SHA256 for an EC P-256 key.
 *
 * The box. Coordinates are those of the page as a reader sees it: from the
 * lower-left corner of the page's visible area (its crop box, clipped to
 * its media box; both may be inherited from the page tree), x to the right
 * and y upwards, after the page's /Rotate. On a page shown rotated (a
 * /Rotate of 90, 180 or 270) the box is turned into the page's own
 * coordinates and the seal is drawn turned back, so it stands upright as
 * the page is shown. A /Rotate that is not a multiple of 90 counts as 0, as
 * viewers take it. The image is scaled to fit the box, keeping its aspect
 * ratio, and centred in it; the widget covers the whole box. The box must
 * lie inside the visible area (SEALSTAMP_ERR_BOX otherwise).
 *
 * Conventions:
 *  - Every buffer belongs to the caller; nothing the library allocates
 *    outlives a call. Lengths are ints.
 *  - Text arguments are UTF-8, zero-terminated.
 *  - No call keeps state for the next; any thread may call at any time
 *    (the signer callback runs on the calling thread).
 *  - OpenSSL's per-thread error queue is left as the caller had it.
 *  - Earlier signatures are neither checked nor consulted: a document
 *    certified with a permission that forbids further signatures (DocMDP
 *    /P 1) is stamped all the same, and validators then report the
 *    certification as broken.
 *  - Linux only for now.
 */
#ifndef SEALSTAMP_H
#define SEALSTAMP_H

#ifdef __cplusplus
extern "C" {
#endif

/* Every function below is declared SEALSTAMP_API ... SEALSTAMP_CALL.
 * SEALSTAMP_CALL is the calling convention: __stdcall on 32-bit Windows
 * (64-bit compilers ignore the keyword), the platform's C convention
 * elsewhere. SEALSTAMP_API is the one switch between export and import: the
 * library's own build defines SEALSTAMP_BUILDING, and the library exports
 * the functions; every caller leaves it undefined and imports them.
 * Elsewhere the functions are visible in the shared library whatever
 * visibility the caller compiles with. */
#if defined(_WIN32)
#if defined(SEALSTAMP_BUILDING)
#define SEALSTAMP_API __declspec(dllexport)
#else
#define SEALSTAMP_API __declspec(dllimport)
#endif
#define SEALSTAMP_CALL __stdcall
#elif defined(__GNUC__)
#define SEALSTAMP_API __attribute__((visibility("default")))
#define SEALSTAMP_CALL
#else
#define SEALSTAMP_API
#define SEALSTAMP_CALL
#endif

/* Result codes. */
#define SEALSTAMP_OK 0
/* A null pointer where something is needed, a length below 1, units other
 * than SEALSTAMP_UNITS_*, a width or height not above 0 (or a coordinate
 * that is not a finite number), unknown flag bits, a reason or field name
 * that is not UTF-8, a field name that is empty, holds a "." or is longer
 * than SEALSTAMP_MAX_FIELD_NAME bytes, or a field name the document has
 * already. */
#define SEALSTAMP_ERR_ARGUMENTS -1
/* The input has no PDF header ("%PDF-") within its first 1024 bytes (an
 * empty file included). */
#define SEALSTAMP_ERR_NOT_PDF -2
/* Truncated or damaged beyond what can be stamped safely: the last
 * cross-reference section cannot be found or read as it is (an update must
 * point back to it, so the library never stamps over a cross-reference that
 * only a repair could rebuild), the catalog, the page tree or the page
 * cannot be read, the page has no usable /MediaBox, or bytes come before
 * the "%PDF-" header (readers disagree on how such a file's offsets
 * count). */
#define SEALSTAMP_ERR_DAMAGED -3
/* The document is encrypted (with or without a user password). */
#define SEALSTAMP_ERR_ENCRYPTED -4
/* The page number is below 1 or above the document's page count. */
#define SEALSTAMP_ERR_PAGE -5
/* The box is not inside the page's visible area (see "The box" above). */
#define SEALSTAMP_ERR_BOX -6
/* The image is neither PNG nor GIF, is corrupt, or is larger than
 * SEALSTAMP_MAX_IMAGE_SIDE pixels on a side or SEALSTAMP_MAX_IMAGE_PIXELS in
 * all. */
#define SEALSTAMP_ERR_IMAGE -7
/* The signer's certificate or one of the chain is not exactly one DER X.509
 * certificate, or the signer's key is neither RSA nor EC on P-256. */
#define SEALSTAMP_ERR_CERTIFICATE -8
/* The signer callback returned nonzero (its value goes to |signer_result|),
 * or reported a length below 1 or above the room it was given. */
#define SEALSTAMP_ERR_SIGNER -9
/* The signature the callback returned does not verify under the
 * certificate's public key (the key that signed is not the certificate's). */
#define SEALSTAMP_ERR_KEY_MISMATCH -10
/* The CMS would be larger than SEALSTAMP_MAX_CMS_SIZE (a certificate chain
 * of about that size); found before the signer is called. */
#define SEALSTAMP_ERR_TOO_LARGE -11
/* The output cannot be written: its folder is missing or not writable, the
 * name exists and SEALSTAMP_REPLACE_OUTPUT is not given, it exists but is
 * not a regular file (or is read-only), it is the input file itself (under
 * any name, also through links), or a write fails (a full disk). */
#define SEALSTAMP_ERR_OUTPUT -12
/* Out of memory, or a library underneath failed unexpectedly. */
#define SEALSTAMP_ERR_INTERNAL -13
/* The input cannot be read: missing, not a regular file, no permission. */
#define SEALSTAMP_ERR_INPUT -14

/* Units of SealstampPlacement. A millimetre is 72 / 25.4 points. */
#define SEALSTAMP_UNITS_POINTS 0
#define SEALSTAMP_UNITS_MM 1

/* Flags. SEALSTAMP_REPLACE_OUTPUT: an existing output file is replaced
 * (regular files only; a read-only one is refused); without it an existing
 * name of any kind is refused. The output takes its name only once it is
 * complete (written under a temporary name or none, then renamed into
 * place); whatever stood under the name stays as it was on any failure. */
#define SEALSTAMP_REPLACE_OUTPUT 1

/* Bounds. */
#define SEALSTAMP_MAX_FIELD_NAME 255         /* bytes of a field name's UTF-8 */
#define SEALSTAMP_MAX_IMAGE_SIDE 8192        /* pixels, width or height */
#define SEALSTAMP_MAX_IMAGE_PIXELS 16777216  /* width x height */
/* The largest CMS (DER bytes; /Contents holds twice as many hex digits). */
#define SEALSTAMP_MAX_CMS_SIZE 524288

/* The space reserved in /Contents. It is fixed before the signer is called,
 * because the signature covers the bytes around it: room for the CMS with
 * the longest signature the key can make (the RSA modulus' length; 72 bytes
 * for P-256), plus 1 KiB per certificate and 4 KiB more (so that a later
 * extension, such as a time-stamp token, fits too), hex-encoded. The
 * callback is therefore called exactly once per stamp. */

/* Signs |data| (the DER of the CMS signed attributes; the signer hashes it
 * with SHA-256) and writes the signature into |signature|: RSA PKCS#1 v1.5
 * (as long as the modulus), or ECDSA as the DER SEQUENCE of r and s.
 * |*signature_length| is, on entry, the room in |signature| (at least 2048
 * bytes and at least the key's largest signature) and, on exit, the
 * signature's length. Returns 0 on success, any other value on failure
 * (that value is kept for the caller, see SealstampStampFile's
 * |signer_result|). Called at most once per SealstampStampFile, on the
 * calling thread, after every check of the input, the image and the output
 * name has passed. */
typedef int (*SealstampSignFunction)(void* context, const unsigned char* data, int data_length,
                                     unsigned char* signature, int* signature_length);

/* The signer.
 *  certificate, certificate_length  the signer's certificate, DER; its key
 *                   is RSA or EC P-256 and is the key |sign| signs with.
 *  chain, chain_lengths, chain_count  more certificates for the CMS (the
 *                   issuers, DER), in any order; |chain_count| may be 0
 *                   (then |chain| and |chain_lengths| may be null). A
 *                   certificate given twice (or the signer's again) is put
 *                   in once.
 *  sign, context    the callback and what it is given first. */
typedef struct SealstampSigner {
  const unsigned char* certificate;
  int certificate_length;
  const unsigned char* const* chain;
  const int* chain_lengths;
  int chain_count;
  SealstampSignFunction sign;
  void* context;
} SealstampSigner;

/* Where the seal goes.
 *  page            1-based page number.
 *  x, y            the box's lower-left corner, from the lower-left corner
 *                  of the page as shown (see "The box" above), in |units|.
 *  width, height   the box's size, above 0, in |units|.
 *  units           SEALSTAMP_UNITS_POINTS or SEALSTAMP_UNITS_MM. */
typedef struct SealstampPlacement {
  int page;
  double x, y, width, height;
  int units;
} SealstampPlacement;

/* SealstampStampFile stamps the PDF |in_path| and writes the result to
 * |out_path|.
 *
 * |in_path|       the input PDF, read once; it is never changed.
 * |out_path|      the output; see SEALSTAMP_REPLACE_OUTPUT for an existing
 *                 one. The same file as |in_path| is refused.
 * |placement|     page and box, see SealstampPlacement.
 * |image|, |image_length|  the seal: PNG (any bit depth and colour type;
 *                 transparency from its alpha channel or tRNS chunk) or GIF
 *                 (the first frame, drawn onto the GIF's logical screen;
 *                 the transparent colour and the screen outside the frame
 *                 are transparent). |image_length| 1 or more.
 * |signer|        see SealstampSigner.
 * |reason|        the signing reason for /Reason, or null (or "") for none.
 * |field_name|    the signature field's name, or null for "Signature1",
 *                 "Signature2", ..., the first not used by a field of the
 *                 document (names compared in full, "parent.child").
 * |flags|         0 or SEALSTAMP_REPLACE_OUTPUT.
 * |signer_result| may be null; receives 0, or the callback's own nonzero
 *                 result when SEALSTAMP_ERR_SIGNER comes from it.
 * Returns SEALSTAMP_OK or one of the SEALSTAMP_ERR_* codes above. The
 * checks run in this order: arguments, input (SEALSTAMP_ERR_INPUT,
 * NOT_PDF, DAMAGED, ENCRYPTED, PAGE, BOX, a field name taken), image,
 * certificates (CERTIFICATE, TOO_LARGE), output name (OUTPUT); then the
 * signer is called (SIGNER, KEY_MISMATCH) and the file written (OUTPUT).
 * On any failure no output file exists (nor a temporary one), and an
 * existing |out_path| is unchanged.
 * The input is read into memory once; the time a stamp takes beyond the
 * signer's grows with the file's size and page count (qpdf reads the page
 * tree once). */
SEALSTAMP_API int SEALSTAMP_CALL SealstampStampFile(const char* in_path, const char* out_path,
                                                   const SealstampPlacement* placement,
                                                   const unsigned char* image, int image_length,
                                                   const SealstampSigner* signer,
                                                   const char* reason, const char* field_name,
                                                   int flags, int* signer_result);

/* A text for a result code: English, one line without a final full stop,
 * static storage; "unknown result" for a value not listed above. */
SEALSTAMP_API const char* SEALSTAMP_CALL SealstampResultText(int result);

#ifdef __cplusplus
}
#endif

#endif /* SEALSTAMP_H */
