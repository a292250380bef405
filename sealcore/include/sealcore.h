/* sealcore: signature samples, their codecs and digests.
 *
 * A signature sample (a ".sign" file) holds one signer's sign info: user name,
 * password, seal image, certificate and certificate type. Inside, it is an XML
 * document, compressed as one zlib stream and enciphered with SM4 under a
 * fixed key built into the library. The library never touches the file
 * system for samples: callers read and write the files themselves.
 *
 * Conventions of every function below:
 *  - Every buffer belongs to the caller; the library allocates nothing that
 *    outlives a call.
 *  - Integers are 32-bit; "in/out" lengths work as in zlib: on entry the size
 *    of the caller's buffer, on exit the number of bytes written.
 *  - Every function may be called from any thread at any time. No function
 *    keeps state between calls.
 *
 * Side channels. SM3 reads no table at an address that depends on the data.
 * SM4 runs on the fastest engine the processor has: with AVX-512 and GFNI,
 * with VAES and AVX2, with GFNI, or with AES-NI, the blocks are enciphered
 * without any such read. The key schedule, the blocks of a buffer that the
 * AES-NI and 128-bit GFNI engines leave over (fewer than eight), and every
 * block on a processor with none of these instructions go through S-box
 * tables indexed by secret data, and may leak key or data bits through cache
 * timing to an attacker who shares the machine.
 */
#ifndef SEALCORE_H
#define SEALCORE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every function below is declared SEALCORE_API ... SEALCORE_CALL.
 * SEALCORE_CALL is the calling convention: __stdcall on 32-bit Windows (64-bit
 * compilers ignore the keyword), the platform's C convention elsewhere.
 * SEALCORE_API is the one switch between the library's own build, which
 * defines SEALCORE_BUILDING, and its callers, which leave it undefined and on
 * Windows import the functions. sealcore.dll exports exactly the functions
 * below, each under its plain name on both architectures ("QENCreateSIGN",
 * never "_QENCreateSIGN@12"), the name to give GetProcAddress; its import
 * library binds a 32-bit caller's __stdcall references to those names. The
 * library's module-definition file is the one list of its exports, so its
 * own build marks none. Elsewhere the functions are visible in the shared
 * library whatever visibility the caller compiles with. */
#if defined(_WIN32)
#if defined(SEALCORE_BUILDING)
#define SEALCORE_API
#else
#define SEALCORE_API __declspec(dllimport)
#endif
#define SEALCORE_CALL __stdcall
#elif defined(__GNUC__)
#define SEALCORE_API __attribute__((visibility("default")))
#define SEALCORE_CALL
#else
#define SEALCORE_API
#define SEALCORE_CALL
#endif

/* ------------------------------------------------------------------------ */
/* Sign-info record                                                          */

#define SEALCORE_NAME_SIZE 21 /* UserName: up to 20 bytes and a zero byte */
#define SEALCORE_PIN_SIZE 21  /* PIN: up to 20 bytes and a zero byte */
#define SEALCORE_IMAGE_SIZE 12288
#define SEALCORE_CERT_SIZE 2048
#define SEALCORE_RECORD_SIZE 14400

/* The longest user name that comes back out of a sample: 19 bytes of its
 * narrow form, the zero byte not counted. The reading functions
 * (QENExtractSignInfo, QENExtractSignInfoItem, QENExtractAllSignInfo) keep a
 * name only when it fits the field with its zero byte and one byte to spare,
 * and give a longer one back empty; QENCreateSIGN writes up to 20 bytes, so a
 * 20-byte name goes into a sample but never comes out. Tools that make
 * samples refuse names over this length. */
#define SEALCORE_NAME_MAX_BYTES 19

/* One signer's sign info. The record holds no pointers and no types whose
 * size follows the word size, so it is the same 14,400 bytes
 * (SEALCORE_RECORD_SIZE), with the same offsets, in the 32-bit and the
 * 64-bit builds (checked below when compiled); it is part of the binary
 * interface.
 * Callers zero a record before letting a function fill it, because the
 * extracting functions write only what the sample supplies. */
typedef struct SignInfoRecord {
  /* Signer's name in the user's narrow code set, zero-terminated. */
  char UserName[SEALCORE_NAME_SIZE];
  /* The sample's password, zero-terminated; stored byte for byte. */
  char PIN[SEALCORE_PIN_SIZE];
  /* Seal image file (a GIF); only the first ImageLength bytes count. */
  uint8_t Image[SEALCORE_IMAGE_SIZE];
  /* Certificate, not interpreted; only the first CertLength bytes count. */
  uint8_t Cert[SEALCORE_CERT_SIZE];
  /* Certificate type, not interpreted; 0 means "no certificate" to
   * QENExtractAllSignInfo. */
  int32_t CertType;
  /* Valid bytes in Image, 0 to 12288; 0 or below means no image. */
  int32_t ImageLength;
  /* Valid bytes in Cert, 0 to 2048; 0 or below means no certificate. */
  int32_t CertLength;
  /* Image size as the signer's tools recorded it; stored, never used. */
  int32_t ImageWidth;
  int32_t ImageHeight;
} SignInfoRecord;

#ifdef __cplusplus
static_assert(sizeof(SignInfoRecord) == SEALCORE_RECORD_SIZE, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, PIN) == 21, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, Image) == 42, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, Cert) == 12330, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, CertType) == 14380, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, ImageLength) == 14384, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, CertLength) == 14388, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, ImageWidth) == 14392, "SignInfoRecord layout");
static_assert(offsetof(SignInfoRecord, ImageHeight) == 14396, "SignInfoRecord layout");
#else
_Static_assert(sizeof(SignInfoRecord) == SEALCORE_RECORD_SIZE, "SignInfoRecord layout");
_Static_assert(offsetof(SignInfoRecord, CertType) == 14380, "SignInfoRecord layout");
_Static_assert(offsetof(SignInfoRecord, ImageHeight) == 14396, "SignInfoRecord layout");
#endif

/* ------------------------------------------------------------------------ */
/* Signature samples                                                         */

#define QEN_SIGN_OK 0
#define QEN_SIGN_BUFFER_TOO_SMALL (-1)
#define QEN_SIGN_INVALID_RECORD (-2)

/* QENCreateSIGN builds the bytes of a signature sample from |info|.
 *
 * |info|      the record to encode; read only.
 * |out|       receives the sample.
 * |outLength| in: the size of |out|; out: the sample's length.
 *
 * Returns QEN_SIGN_OK (0) when the sample was written.
 * Returns QEN_SIGN_BUFFER_TOO_SMALL (-1) when *outLength is smaller than the
 *   sample; nothing is written and *outLength is unchanged. The needed size
 *   is not reported: retry with a larger buffer (a full record needs less
 *   than 32 KiB).
 * Returns QEN_SIGN_INVALID_RECORD (-2) when |info| or |outLength| is null,
 *   ImageLength exceeds 12288 or CertLength exceeds 2048; nothing is written
 *   and *outLength is unchanged.
 * A UserName or PIN without a zero byte in its field is read up to its 20th
 * byte. */
SEALCORE_API int SEALCORE_CALL QENCreateSIGN(const SignInfoRecord* info, unsigned char* out,
                                             int* outLength);

/* QENExtractSignInfo reads the sign info of a sample into |info|.
 *
 * |data|   the complete content of a sample file; |length| bytes.
 * |info|   receives the sign info. Only what the sample supplies is written:
 *          the texts up to and including their zero byte, the first
 *          ImageLength image bytes, the first CertLength certificate bytes
 *          and the five integers. Zero the record first.
 *
 * Returns 1 when the sample was read. Returns 0, leaving |info| untouched,
 * when the bytes are not a readable sample: not a sample's cipher and zlib
 * layers, no XML element inside, a document over 1 MiB, a PIN over 20 bytes,
 * an image over 12288 bytes or a certificate over 2048 bytes once decoded.
 * Documents built to exhaust the reader are refused as well: elements nested
 * over 32 deep, a tag with over 64 attributes, or more than 128 '<' or 128
 * '=' characters in the whole document (a real one has about a dozen of
 * each), so that no sample can overflow a 64 KiB thread stack or take more
 * than a few milliseconds to read.
 * A user name whose narrow form is longer than SEALCORE_NAME_MAX_BYTES (19)
 * bytes comes back empty. */
SEALCORE_API int SEALCORE_CALL QENExtractSignInfo(const unsigned char* data, int length,
                                                  SignInfoRecord* info);

/* ------------------------------------------------------------------------ */
/* Buffer cipher: SM4 (GB/T 32907-2016) in ECB mode, with every key and data  */
/* word read and written little-endian.                                      */

/* QENCodeBuffer enciphers |length| bytes of |in| into |out|.
 *
 * |key| must be a zero-terminated text of exactly 16 characters; its 16
 * bytes are the key. Every whole 16-byte block is enciphered on its own;
 * the last (length mod 16) bytes are copied unchanged, so |out| receives
 * exactly |length| bytes. |out| may be the same buffer as |in|.
 *
 * Returns 1 on success, 0 when the key is not 16 characters long, or when
 * |in| or |out| is null and |length| is not 0 (nothing is written). */
SEALCORE_API int SEALCORE_CALL QENCodeBuffer(const unsigned char* in, unsigned char* out,
                                             size_t length, const char* key);

/* QENDecodeBuffer deciphers what QENCodeBuffer enciphered; arguments and
 * results as for QENCodeBuffer. */
SEALCORE_API int SEALCORE_CALL QENDecodeBuffer(const unsigned char* in, unsigned char* out,
                                               size_t length, const char* key);

/* ------------------------------------------------------------------------ */
/* Sample base64: RFC 4648 base64 with "*" for 62, "-" for 63 and "[" as     */
/* padding, without line breaks.                                             */

/* QENEncodeBinToBase64 encodes |dataLength| bytes of |data| as text.
 *
 * The text needs E = 4 * ceil(dataLength / 3) characters.
 * |textSize| 0:       nothing is encoded; returns E.
 * |textSize| < E:     returns 0; nothing is written.
 * otherwise:          writes the E characters, without a zero byte, and
 *                     returns E.
 * A negative |dataLength| returns 0, and so does an encoding call (not a
 * size query) with a null |data| or |text|. */
SEALCORE_API int SEALCORE_CALL QENEncodeBinToBase64(const unsigned char* data, int dataLength,
                                                    char* text, int textSize);

/* QENDecodeBase64ToBin decodes |textLength| characters of |text|.
 *
 * The bound B = textLength - textLength / 4 is never exceeded.
 * |dataSize| 0:       nothing is decoded; returns B.
 * |dataSize| < B:     returns 0; nothing is written.
 * otherwise:          decodes into |data| and returns the number of bytes
 *                     written.
 * Decoding never fails: a character outside the alphabet counts as value 0,
 * the first "[" ends the text, and an incomplete last group without "[" is
 * dropped. A negative |textLength| returns 0, and so does a decoding call
 * (not a size query) with a null |text| or |data|. */
SEALCORE_API int SEALCORE_CALL QENDecodeBase64ToBin(const char* text, int textLength,
                                                    unsigned char* data, int dataSize);

/* ------------------------------------------------------------------------ */
/* zlib compression                                                          */

/* QENCompress compresses |sourceLength| bytes of |source| as one zlib stream
 * (RFC 1950) at level 9 into |dest|.
 *
 * |destLength| in: the size of |dest|; out: the size of the stream.
 * Returns zlib's result: 0 (Z_OK), -5 (Z_BUF_ERROR) when |dest| is too small,
 * -4 (Z_MEM_ERROR), -2 (Z_STREAM_ERROR) when |destLength| is null. */
SEALCORE_API int SEALCORE_CALL QENCompress(unsigned char* dest, uint32_t* destLength,
                                           const unsigned char* source, uint32_t sourceLength);

/* QENUncompress inflates the zlib stream of |sourceLength| bytes at |source|
 * into |dest|.
 *
 * |destLength| in: the size of |dest|; out: the number of bytes inflated.
 * Returns zlib's result: 0 (Z_OK), -5 (Z_BUF_ERROR) when |dest| is too small,
 * -3 (Z_DATA_ERROR) for damaged or truncated data, -4 (Z_MEM_ERROR),
 * -2 (Z_STREAM_ERROR) when |destLength| is null. On failure *destLength is
 * what zlib reports: the bytes inflated before it stopped. */
SEALCORE_API int SEALCORE_CALL QENUncompress(unsigned char* dest, uint32_t* destLength,
                                             const unsigned char* source, uint32_t sourceLength);

/* ------------------------------------------------------------------------ */
/* Sign-info queries: items of a sample without handling a record            */

/* Item codes of QENExtractSignInfoItem. Code 6 names no item. */
typedef enum SignInfoItem {
  ItemUserName = 1,    /* zero-terminated narrow text */
  ItemPIN = 2,         /* zero-terminated text */
  ItemImage = 3,       /* the image bytes */
  ItemImageWidth = 4,  /* decimal text ("%d"), zero-terminated */
  ItemImageHeight = 5, /* decimal text ("%d"), zero-terminated */
  ItemCert = 7,        /* the certificate bytes */
  ItemCertType = 8     /* decimal text ("%d"), zero-terminated */
} SignInfoItem;

/* QENExtractSignInfoItem reads one item of a sample.
 *
 * |data|, |length|  the complete content of a sample file.
 * |item|            one of the SignInfoItem codes.
 * |out|             receives the item.
 * |outLength|       in: the size of |out|; out: the size written.
 *
 * Texts (codes 1, 2, 4, 5, 8): written with their zero byte only when
 *   *outLength is greater than the text's length; *outLength becomes the
 *   length + 1. Bytes (codes 3, 7): written only when *outLength is at least
 *   their number; *outLength becomes that number (0 for an absent item).
 * An item that does not fit, code 6 and unknown codes write nothing and leave
 *   *outLength as it was; so does a null |outLength|. The needed size is not
 *   reported: a caller sees from *outLength whether the item came.
 *
 * Returns 1 when the sample was read (whether or not the item fitted), 0
 * when the bytes are not a readable sample (see QENExtractSignInfo); then
 * nothing is written. */
SEALCORE_API int SEALCORE_CALL QENExtractSignInfoItem(const unsigned char* data, int length,
                                                      int item, unsigned char* out, int* outLength);

/* QENExtractAllSignInfo reads every item of a sample.
 *
 * |userName|, |pin|  at least 21 bytes each; receive the texts with their
 *                    zero bytes.
 * |image|, |imageLength|  optional; in: the size of |image|; the image is
 *                    copied and *imageLength set to its length only when
 *                    it fits, else neither is touched.
 * |width|, |height|  optional; receive ImageWidth and ImageHeight.
 * |cert|, |certLength|  optional; as for the image, and only when the
 *                    certificate type is not 0: a sample of type 0 never
 *                    returns certificate bytes here.
 * |certType|         optional; receives CertType.
 * Optional pointers may be null; so may |userName| and |pin|, which are then
 * skipped.
 *
 * Returns 1 when the sample was read, 0 when it is not a readable sample
 * (nothing is written then). */
SEALCORE_API int SEALCORE_CALL QENExtractAllSignInfo(const unsigned char* data, int length,
                                                     char* userName, char* pin,
                                                     unsigned char* image, int* imageLength,
                                                     int* width, int* height, unsigned char* cert,
                                                     int* certLength, int* certType);

/* ------------------------------------------------------------------------ */
/* SM3 digests (GB/T 32905-2016)                                             */

#define QEN_SM3_DIGEST_SIZE 32

/* QENHash writes the 32-byte SM3 digest of |length| bytes at |data| to
 * |digest|, which must hold 32 bytes. |data| is not read when |length| is 0.
 * Returns 0 on success; 1, with nothing written, for a negative |length|, a
 * null |data| with a positive length, a null |digest|, or when memory runs
 * out. */
SEALCORE_API int SEALCORE_CALL QENHash(const unsigned char* data, int length,
                                       unsigned char* digest);

/* QENHash2 is QENHash with a capacity check.
 *
 * |digestLength| in: the size of |digest|; out: 32.
 * Returns 1, with nothing written, when |digest| or |digestLength| is null
 * or *digestLength is below 32, and in QENHash's failure cases; else 0. */
SEALCORE_API int SEALCORE_CALL QENHash2(const unsigned char* data, int length,
                                        unsigned char* digest, int* digestLength);

/* ------------------------------------------------------------------------ */
/* Zip archives                                                              */
/*                                                                           */
/* Both functions report only through lines of text on standard output      */
/* (flushed before they return) and return 0 in every case. File and entry  */
/* names are narrow strings in the user's code set, passed to the file       */
/* system and stored in archives byte for byte. Calls keep no state; they    */
/* may run in parallel on different files, their lines then interleave.      */

/* Longest archive name, in bytes, that the archive functions accept. */
#define QEN_ARCHIVE_NAME_MAX 255

/* QENZip writes a new zip archive holding the one file |filePath|.
 *
 * |filePath|    the file to store, zero-terminated; a regular file (a
 *               directory, FIFO or device is refused, without waiting on
 *               it). It is stored deflated (zlib's default level) under its
 *               bare name: the text after the last "/" or "\" ("dir/a.txt"
 *               is stored as "a.txt"), with its modification time as a local
 *               DOS date and time. The entry holds the bytes the file has
 *               when the call measures it (by seeking to its end), also when
 *               it grows meanwhile; a file of 4294967295 bytes or more is
 *               stored in zip64 form. A file that has no end to seek to (as
 *               in /proc) is read to its end, which must come within
 *               4294967294 bytes ("error in reading" otherwise).
 * |archiveName| the archive to write, zero-terminated. Only its first
 *               QEN_ARCHIVE_NAME_MAX bytes are read. Everything after the
 *               last "." of those (directory parts included) is replaced by
 *               "zip"; a name without "." gets ".zip" appended ("backup.dat"
 *               and "backup" give "backup.zip", "backup.tar.gz" gives
 *               "backup.tar.zip", "v1.2/out" gives "v1.zip"). The resulting
 *               name may have at most QEN_ARCHIVE_NAME_MAX bytes; a longer
 *               one is refused. An existing archive of that name (a regular
 *               file with a write permission bit, which the caller may
 *               write; root included) is replaced, keeping its owner, group
 *               and permission bits (one whose owner or group the caller
 *               cannot give the new file is not replaced); one reached
 *               through a symbolic link is replaced where the link leads.
 *               The archive may not be the file being stored, under any of
 *               its names.
 *
 * The archive is built in the target's directory, which must be writable,
 * flushed to the disk, and takes the target's name only when complete:
 * after any failure an existing archive is left as it was and no new file
 * remains. Another hard link to a replaced archive keeps the old one.
 * On Linux it is written as a file without a name (O_TMPFILE; where the file
 * system cannot make one, as a hidden file ".sealkit-" and eight hex digits,
 * which a process killed part way leaves behind); a replacement is linked
 * under such a hidden name and at once renamed over the target, so a
 * process killed in that instant leaves the complete archive under the
 * hidden name. On Windows it is a hidden ".sealkit-" file marked for
 * deletion while written, so the system removes it when the process dies;
 * only a process killed inside the final rename may leave it, complete.
 *
 * Lines written, in this order, %s being the adjusted archive name or the
 * path as given:
 *   "creating %s\n"                      the archive was started;
 *   "error opening %s\n"                 it could not be started: its
 *                                        directory is missing, its name is
 *                                        too long, taken by something else
 *                                        than a writable regular file, or
 *                                        names the file being stored;
 *                                        nothing is written, the call ends;
 *   "File : %s is %lld bytes\n"          the file's size (omitted when the
 *                                        file cannot be opened; 0 when it
 *                                        has no end to seek to);
 *   "error in opening %s in zipfile\n"   the entry could not be started;
 *   "error in opening %s for reading\n"  the file could not be opened or is
 *                                        not a regular file;
 *   "error in reading %s\n"
 *   "error in writing %s in the zipfile\n"
 *   "error in closing %s in the zipfile\n"
 *   "error closing %s\n"                 the archive could not be finished
 *                                        (its directory not written, or it
 *                                        could not take its name).
 * Every line but "creating" and "File :" reports a failure, after which the
 * archive is not written.
 *
 * Returns 0. Null arguments do nothing. */
SEALCORE_API int SEALCORE_CALL QENZip(const char* filePath, const char* archiveName);

/* QENUnzip extracts every entry of a zip archive below the current directory.
 *
 * |archiveName| the archive, zero-terminated; when it cannot be opened as
 *               given, the name with ".zip" appended is tried. Neither name
 *               may exceed QEN_ARCHIVE_NAME_MAX bytes (a longer one counts as
 *               not openable), and only a regular file is opened (a FIFO or
 *               device counts as not openable, without waiting on it).
 *
 * Entries are written in archive order under their stored paths, "\" read
 * as "/"; missing directories are created (mode 0777 less the umask), for
 * directory entries the whole chain, existing files are overwritten, and
 * each file's modification time is set from the entry's DOS date read as
 * local time (to two seconds; a date with a field out of range, such as 30
 * February, is left unused).
 *
 * Each file is written in its directory as QENZip writes its archive (see
 * there for what a killed process may leave) and takes its own name once
 * its data is complete, before the CRC check (so a CRC mismatch keeps the
 * data). An entry that fails leaves an existing file of its name as it was.
 * The new file has mode 0666 less the umask; a replaced one keeps its
 * owner, group and permission bits. A file without any write permission bit
 * (root included), one the caller may not write, and one whose owner or
 * group the caller cannot give the new file are not replaced.
 *
 * An entry is skipped, with nothing written for it, when its name is
 * absolute, starts with a drive ("C:"), has a ".." part or holds a zero
 * byte, when the way to it passes a symbolic link (its own name included),
 * when its name is taken by something other than a regular file or
 * directory (a FIFO, a device) or by the archive being read (under any of
 * its names), when it is encrypted (no password is ever used), and when its
 * data overlap the data of an entry extracted before or the central
 * directory (a "zip bomb": each byte of the archive then feeds at most one
 * file). A file with further hard links is replaced, not written through.
 * Nothing is ever written outside the current directory.
 *
 * Entry names in the lines are shown up to a zero byte, with control bytes
 * in caret form ("^J" for a newline, "^?" for DEL), so that no name can
 * forge a line; other bytes pass as stored ("\" included).
 *
 * Lines written (the name is the archive name as given, or the entry's
 * name):
 *   "%s opened \n"                       (note the blank before the line end)
 *   "Cannot open %s or %s.zip\n"         nothing was opened; the call ends;
 *   "creating directory %s\n"            a directory entry;
 *   " extracting: %s\n"                  a file entry, once its file is open;
 *   "skipping unsafe entry %s\n"
 *   "skipping overlapping entry %s (possible zip bomb)\n"
 *   "error opening %s\n"                 the output file cannot be created,
 *                                        or its name is the archive's;
 *   "couldn't create directory %s\n"      a folder of the entry's path has
 *                                        no parent: the one above could not
 *                                        be made or is a file or a link;
 *                                        "error opening %s\n" follows;
 *   "error in writing extracted file\n"  the data could not be written, or
 *                                        the file could not take its name;
 *   "error %d with zipfile in unzOpenCurrentFilePassword\n"   the entry
 *                                        cannot be decoded: -102 encrypted,
 *                                        -103 a method other than stored or
 *                                        deflated, or a damaged header;
 *   "error %d with zipfile in unzReadCurrentFile\n"
 *   "error %d with zipfile in unzCloseCurrentFile\n"   after a file whose
 *                                        data fails its CRC check (-105): the
 *                                        file is written all the same;
 *   "error %d with zipfile in unzGetCurrentFileInfo\n" an entry's central
 *                                        record cannot be read (damaged, or
 *                                        missing when the archive claims more
 *                                        entries than it has): extraction
 *                                        ends;
 *   "Error allocating memory"            (no line end) extraction ends.
 * The codes are minizip's (UNZ_PARAMERROR -102, UNZ_BADZIPFILE -103,
 * UNZ_CRCERROR -105, ...). A file entry that fails is skipped and the next
 * one follows.
 *
 * Returns 0. A null argument does nothing. */
SEALCORE_API int SEALCORE_CALL QENUnzip(const char* archiveName);

/* ------------------------------------------------------------------------ */
/* Key device and PKI                                                        */
/*                                                                           */
/* These functions pass each request on to one of two outside libraries that */
/* sealcore links at load time, and return that library's result unchanged:  */
/* the key library QenHtUKey_x64 (qenhtukey/include/qenhtukey.h: PKCS#11     */
/* results, 0 for success) and the PKI library QENPki_x64                    */
/* (qenpki/include/qenpki.h: QENPKI_* results, 0 for success). The only      */
/* result of sealcore's own is QEN_ERR_UNSUPPORTED, and then no library is   */
/* called. Arguments are passed on as given, neither checked nor copied; the */
/* libraries check them and document their sizes.                            */

/* A device-type name or credential kind that the function does not support. */
#define QEN_ERR_UNSUPPORTED (-999)

/* Device-type names, compared byte for byte (case-sensitive, whole string).
 * Each names one family of the key library's operations; a connection
 * handle belongs to the family that opened it, so one connection uses one
 * name throughout. A null name is unsupported. */
#define QEN_DEVICE_HAITAIUKEY "HAITAIUKEY"
#define QEN_DEVICE_HAITAIUKEYT "HAITAIUKEYT"

/* The sign-info object that QENUkeyReadSignInfo, QENUkeyWriteSignInfo and
 * QENUkeyDeleteSignInfo address: the key library's data object 1. */
#define QEN_SIGN_INFO_SLOT 1

/* QENUkeyCheckEKeyExist asks whether a usable key is present (the key
 * library's KeyCheckExist). Only "HAITAIUKEY" is supported; "HAITAIUKEYT"
 * gives QEN_ERR_UNSUPPORTED. */
SEALCORE_API int SEALCORE_CALL QENUkeyCheckEKeyExist(const char* deviceType);

/* QENUkeyConnect opens a connection to the key and stores its handle in
 * |*handle| (KeyConnect / KeyTConnect). */
SEALCORE_API int SEALCORE_CALL QENUkeyConnect(const char* deviceType, int* handle);

/* QENUkeyVerifyPin checks the user PIN: |pinLength| bytes at |pin|
 * (KeyVerifyPin / KeyTVerifyPin). */
SEALCORE_API int SEALCORE_CALL QENUkeyVerifyPin(const char* deviceType, int handle,
                                                const char* pin, int pinLength);

/* QENUkeyDisconnect closes the connection |handle| (KeyDisconnect /
 * KeyTDisconnect). */
SEALCORE_API int SEALCORE_CALL QENUkeyDisconnect(const char* deviceType, int handle);

/* QENUkeyGetPubCert writes the key's certificate (DER) to |certificate|;
 * |certificateLength| in: its size, out: the bytes written (KeyGetPubCert /
 * KeyTGetPubCert). */
SEALCORE_API int SEALCORE_CALL QENUkeyGetPubCert(const char* deviceType, int handle,
                                                 unsigned char* certificate,
                                                 int* certificateLength);

/* QENUkeyReadSignInfo reads the sign-info object into |data|; |dataLength|
 * in: the size of |data|, out: the bytes written (KeyReadObject /
 * KeyTReadObject with selector QEN_SIGN_INFO_SLOT). The bytes are whatever a
 * caller wrote; sealcore gives them no format. */
SEALCORE_API int SEALCORE_CALL QENUkeyReadSignInfo(const char* deviceType, int handle,
                                                   unsigned char* data, int* dataLength);

/* QENUkeyWriteSignInfo creates or replaces the sign-info object with
 * |dataLength| bytes at |data|, as given (KeyWriteObject / KeyTWriteObject
 * with selector QEN_SIGN_INFO_SLOT). */
SEALCORE_API int SEALCORE_CALL QENUkeyWriteSignInfo(const char* deviceType, int handle,
                                                    const unsigned char* data, int dataLength);

/* QENUkeyDeleteSignInfo removes the sign-info object (KeyDeleteObject /
 * KeyTDeleteObject with selector QEN_SIGN_INFO_SLOT). */
SEALCORE_API int SEALCORE_CALL QENUkeyDeleteSignInfo(const char* deviceType, int handle);

/* QENUkeyGetSerialNumber writes the key's serial number to |serial|;
 * |serialLength| in: its size, out: the length written (KeyGetSerialNumber /
 * KeyTGetSerialNumber). */
SEALCORE_API int SEALCORE_CALL QENUkeyGetSerialNumber(const char* deviceType, int handle,
                                                      char* serial, int* serialLength);

/* QENUkeySignature signs |dataLength| bytes at |data| with the key's private
 * key into |signature|; |signatureLength| in: its size, out: the signature's
 * length. Both names reach the same KeySignData, which takes no handle: it
 * signs through the connection that most recently passed the PIN check. */
SEALCORE_API int SEALCORE_CALL QENUkeySignature(const char* deviceType, const unsigned char* data,
                                                int dataLength, unsigned char* signature,
                                                int* signatureLength);

/* The one credential kind of QENPfxSignature and QENGetPubCert. */
#define QEN_CREDENTIAL_PFX 1

/* A PFX credential, as QENPki_x64 takes it (declared there too):
 *  pfx, pfxLength  the PKCS#12 file's bytes;
 *  password        its password, zero-terminated; null or "" for none (either
 *                  opens a file made without a password, see qenpki.h). */
#ifndef QEN_PFX_CREDENTIAL_DEFINED
#define QEN_PFX_CREDENTIAL_DEFINED
typedef struct QenPfxCredential {
  const unsigned char* pfx;
  int pfxLength;
  const char* password;
} QenPfxCredential;
#endif

/* QENPfxSignature signs with a software credential (PkiPfxSign).
 *
 * |credentialKind|  QEN_CREDENTIAL_PFX; any other value gives
 *                   QEN_ERR_UNSUPPORTED.
 * |credential|      a QenPfxCredential; |credentialSize| its size.
 * |data|, |dataLength|  the bytes to sign.
 * |signature|       receives the signature; |signatureLength| in: its size,
 *                   out: the signature's length.
 * Algorithms (RSA with SHA-256, ECDSA with SHA-256, SM2 with SM3) and
 * results are those of qenpki.h. */
SEALCORE_API int SEALCORE_CALL QENPfxSignature(int credentialKind, const void* credential,
                                               int credentialSize, const unsigned char* data,
                                               int dataLength, unsigned char* signature,
                                               int* signatureLength);

/* QENVerifySignData checks |signature| over |data| with the key of
 * |certificate| (DER) (PkiVerifySign). It has no credential kind and never
 * returns QEN_ERR_UNSUPPORTED; 0 means a valid signature. */
SEALCORE_API int SEALCORE_CALL QENVerifySignData(const unsigned char* data, int dataLength,
                                                 const unsigned char* signature,
                                                 int signatureLength,
                                                 const unsigned char* certificate,
                                                 int certificateLength);

/* QENGetPubCert writes the certificate (DER) of a credential's key to
 * |certificate|; |certificateLength| in: its size, out: the certificate's
 * length (PkiGetPfxCert). Credential kinds as for QENPfxSignature. */
SEALCORE_API int SEALCORE_CALL QENGetPubCert(int credentialKind, const void* credential,
                                             int credentialSize, unsigned char* certificate,
                                             int* certificateLength);

#ifdef __cplusplus
}
#endif

#endif /* SEALCORE_H */
