/* A program an integrator might write against the binary libraries alone: it
 * loads sealcore and cardcrypt by file name at run time, as a host program
 * binds a DLL, and prints what each family of exports answers to fixed
 * input. Builds of other word sizes or systems must print the same text, so
 * a run of each is compared line for line; known answers from published
 * examples are checked on the way.
 *
 * Usage: library_probe SEALCORE_LIBRARY CARDCRYPT_LIBRARY WORK_FOLDER */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <direct.h>
#include <process.h>
#include <windows.h>
/* Lets ProbeArchive call chdir unchanged on Windows. */
#define chdir _chdir
typedef HMODULE Library;
static Library OpenLibrary(const char* name) { return LoadLibraryA(name); }
static void* Symbol(Library library, const char* name) {
  return (void*)GetProcAddress(library, name);
}
#else
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>
typedef void* Library;
/* RTLD_NOW resolves every symbol at load, so a library with an unresolved dependency fails here
   rather than on first call; RTLD_LOCAL keeps one library's symbols from serving the other. */
static Library OpenLibrary(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }
static void* Symbol(Library library, const char* name) { return dlsym(library, name); }
#endif

#include "cardcrypt.h"
#include "sealcore.h"

/* Each export through a pointer of the type its header declares. */
#define BIND(library, name)                                     \
  __typeof__(&name) p_##name = (__typeof__(&name))Symbol(library, #name); \
  if (!p_##name) return Fail("missing export " #name)

/* Counted by Fail; the closing line and the exit status of main are taken from it. */
static int failures = 0;

/* Returns 1 so BIND can end a probe with "return Fail(...)"; main ignores probe results, only the
   count matters. */
static int Fail(const char* what) {
  printf("FAIL: %s\n", what);
  ++failures;
  return 1;
}

/* Two lowercase digits per byte, high half first: 0xA5 prints as "a5". A length of zero prints the
   label, a space and a newline. */
static void PrintHex(const char* label, const unsigned char* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  printf("%s ", label);
  for (size_t i = 0; i < length; ++i) {
    putchar(kDigits[bytes[i] >> 4]);
    putchar(kDigits[bytes[i] & 15]);
  }
  putchar('\n');
}

/* Set once in main before any probe; BIND and RsaRoundTrip look exports up in them. */
static Library sealcore;
static Library cardcrypt;

static int ProbeSample(void) {
  BIND(sealcore, QENCreateSIGN);
  BIND(sealcore, QENExtractSignInfo);
  BIND(sealcore, QENHash);
  SignInfoRecord* info = calloc(1, sizeof *info);
  SignInfoRecord* back = calloc(1, sizeof *back);
  unsigned char* sample = malloc(32768);
  int length = 32768;
  unsigned char digest[32];
  strcpy(info->UserName, "Li Lei");
  strcpy(info->PIN, "123456");
  /* The products wrap to a byte: i = 40 gives 280, stored as 24. */
  for (int i = 0; i < 300; ++i) info->Image[i] = (unsigned char)(i * 7);
  info->ImageLength = 300;
  info->ImageWidth = 40;
  info->ImageHeight = 30;
  for (int i = 0; i < 200; ++i) info->Cert[i] = (unsigned char)(255 - i);
  info->CertLength = 200;
  info->CertType = 1;
  /* The record's size is printed so that builds laying the structure out differently show a
     differing line. */
  printf("record size %u\n", (unsigned)sizeof(SignInfoRecord));
  /* length starts as the 32768-byte capacity of sample and is printed after the call as the length
     the sample is taken to have. */
  int result = p_QENCreateSIGN(info, sample, &length);
  printf("create %d length %d\n", result, length);
  /* The digest of the produced bytes makes any difference in the sample between builds show up as
     one differing line. */
  p_QENHash(sample, length, digest);
  PrintHex("sample sm3", digest, 32);
  result = p_QENExtractSignInfo(sample, length, back);
  printf("extract %d name %s pin %s image %d %dx%d cert %d type %d\n", result, back->UserName,
         back->PIN, back->ImageLength, back->ImageWidth, back->ImageHeight, back->CertLength,
         back->CertType);
  /* Only the 300 image bytes and 200 certificate bytes that were set are compared. */
  if (memcmp(back->Image, info->Image, 300) != 0 || memcmp(back->Cert, info->Cert, 200) != 0) {
    Fail("sample fields differ");
  }
  free(info);
  free(back);
  free(sample);
  return 0;
}

static int ProbeCodecs(void) {
  BIND(sealcore, QENCodeBuffer);
  BIND(sealcore, QENDecodeBuffer);
  BIND(sealcore, QENEncodeBinToBase64);
  BIND(sealcore, QENDecodeBase64ToBin);
  BIND(sealcore, QENCompress);
  BIND(sealcore, QENUncompress);
  BIND(sealcore, QENHash);
  /* GB/T 32905-2016, example 1. */
  static const unsigned char kSm3Abc[32] = {
      0x66, 0xc7, 0xf0, 0xf4, 0x62, 0xee, 0xed, 0xd9, 0xd1, 0xf2, 0xd4, 0x6b, 0xdc, 0x10, 0xe4, 0xe2,
      0x41, 0x67, 0xc4, 0x87, 0x5c, 0xf2, 0xf7, 0xa2, 0x29, 0x7d, 0xa0, 0x2b, 0x8f, 0x4b, 0xa8, 0xe0};
  unsigned char digest[32];
  p_QENHash((const unsigned char*)"abc", 3, digest);
  PrintHex("sm3 abc", digest, 32);
  if (memcmp(digest, kSm3Abc, 32) != 0) Fail("SM3 of abc");

  unsigned char plain[64], coded[64], decoded[64];
  for (int i = 0; i < 64; ++i) plain[i] = (unsigned char)(i * 13 + 1);
  /* The 64 bytes are four 16-byte SM4 blocks, with the 16-character text as key; the coded bytes
     are printed so builds can be compared. */
  printf("sm4 code %d", p_QENCodeBuffer(plain, coded, sizeof plain, "0123456789abcdef"));
  printf(" decode %d\n", p_QENDecodeBuffer(coded, decoded, sizeof coded, "0123456789abcdef"));
  PrintHex("sm4", coded, sizeof coded);
  if (memcmp(decoded, plain, sizeof plain) != 0) Fail("SM4 round trip");

  char text[128] = {0};
  unsigned char bytes[96];
  /* 62 bytes is not a multiple of three, so the padded ending is exercised: 20 full groups plus 2
     bytes give 84 characters, which fit in text. */
  const int text_length = p_QENEncodeBinToBase64(plain, 62, text, sizeof text);
  printf("base64 %d %.*s\n", text_length, text_length, text);
  const int byte_length = p_QENDecodeBase64ToBin(text, text_length, bytes, sizeof bytes);
  printf("base64 back %d %s\n", byte_length,
         byte_length == 62 && memcmp(bytes, plain, 62) == 0 ? "same" : "differs");

  unsigned char packed[256], unpacked[256];
  /* Both lengths start as the buffers' capacities and are printed after the calls as the sizes the
     library reports. */
  uint32_t packed_length = sizeof packed, unpacked_length = sizeof unpacked;
  const int compressed = p_QENCompress(packed, &packed_length, plain, sizeof plain);
  const int inflated = p_QENUncompress(unpacked, &unpacked_length, packed, packed_length);
  printf("zlib %d %u %d %u\n", compressed, packed_length, inflated, unpacked_length);
  PrintHex("zlib", packed, packed_length);
  return 0;
}

/* Zips one file and unzips it again in |folder|. */
static int ProbeArchive(const char* folder) {
  BIND(sealcore, QENZip);
  BIND(sealcore, QENUnzip);
  BIND(sealcore, QENHash);
  /* The process stays in the work folder afterwards, which is why main runs this probe last. */
  if (chdir(folder) != 0) return Fail("cannot enter the work folder");
  FILE* f = fopen("probe.txt", "wb");
  if (!f) return Fail("cannot write probe.txt");
  for (int i = 0; i < 1000; ++i) fprintf(f, "line %d of the probe\n", i);
  fclose(f);
  /* Flushing around each library call keeps anything the library prints in order with the probe's
     own lines. */
  fflush(stdout);
  p_QENZip("probe.txt", "probe");
  /* Removing the original means a probe.txt found after unzipping can only have come from the
     archive. */
  remove("probe.txt");
  fflush(stdout);
  p_QENUnzip("probe");
  fflush(stdout);
  f = fopen("probe.txt", "rb");
  if (!f) return Fail("probe.txt not extracted");
  static unsigned char content[65536];
  /* The file is 1000 lines of 19 bytes plus the digits of i, 21890 bytes in all, so a single fread
     of the 65536-byte buffer reads it whole. */
  const size_t got = fread(content, 1, sizeof content, f);
  fclose(f);
  unsigned char digest[32];
  p_QENHash(content, (int)got, digest);
  printf("unzipped %u bytes\n", (unsigned)got);
  PrintHex("unzipped sm3", digest, 32);
  return 0;
}

/* Fixed hexadecimal key text, so the RSA lines come out the same on every build. */
static const char kModulus[] =
    "C4F1E8A2D1B3A5972E6F9A0D4C3B2A1908F7E6D5C4B3A2918F7E6D5C4B3A29181";
static const char kExponent[] = "10001";

static int ProbeCard(void) {
  BIND(cardcrypt, Des);
  BIND(cardcrypt, _Des);
  BIND(cardcrypt, Des3);
  BIND(cardcrypt, Mac16);
  BIND(cardcrypt, SHA1);
  BIND(cardcrypt, RSA_Encrypt);
  BIND(cardcrypt, RSA_Sign);
  char out[1100];
  /* out is zeroed before each call so the printed string ends where the call stopped writing. */
  memset(out, 0, sizeof out);
  /* The classic DES example: key 133457799BBCDFF1, block 0123456789ABCDEF. */
  p_Des(out, "133457799BBCDFF1", "0123456789ABCDEF");
  printf("des %s\n", out);
  if (strcmp(out, "85278D7EC514744A") != 0) Fail("DES known answer");
  memset(out, 0, sizeof out);
  /* The DES result goes back in with the same key; its line is printed but not checked. */
  p__Des(out, "133457799BBCDFF1", "85278D7EC514744A");
  printf("_des %s\n", out);
  memset(out, 0, sizeof out);
  p_Des3(out, "0123456789ABCDEFFEDCBA9876543210", "0011223344556677");
  printf("des3 %s\n", out);
  memset(out, 0, sizeof out);
  p_Mac16(out, "0123456789ABCDEFFEDCBA9876543210", "00112233445566778899", "0000000000000000",
          10);
  printf("mac16 %s\n", out);
  memset(out, 0, sizeof out);
  p_SHA1("616263", out); /* FIPS 180-1, appendix A: "abc" */
  printf("sha1 %s\n", out);
  /* The library's hex case is not fixed here, so either case of the known digest passes. */
  if (strncmp(out, "A9993E364706816ABA3E25717850C26C9CD0D89D", 40) != 0 &&
      strncmp(out, "a9993e364706816aba3e25717850c26c9cd0d89d", 40) != 0) {
    Fail("SHA-1 known answer");
  }
  memset(out, 0, sizeof out);
  p_RSA_Encrypt(kModulus, kExponent, "0123456789ABCDEF0123456789", 0, out);
  printf("rsa encrypt %s\n", out);
  memset(out, 0, sizeof out);
  p_RSA_Sign(kModulus, kExponent, (const unsigned char*)"probe", 5, out);
  printf("rsa sign %s\n", out);
  return 0;
}

/* Each thread makes a key and checks that it decrypts what it encrypts,
 * then ends: a library's per-thread state must survive the thread's exit. */
static int thread_results[4];

static void RsaRoundTrip(int index) {
  /* Looked up directly rather than with BIND, because BIND returns Fail's int and this function
     returns nothing; a missing export leaves the slot at 0, which ProbeThreads reports. */
  __typeof__(&GenRSAKey) gen = (__typeof__(&GenRSAKey))Symbol(cardcrypt, "GenRSAKey");
  __typeof__(&RSA_Encrypt) enc = (__typeof__(&RSA_Encrypt))Symbol(cardcrypt, "RSA_Encrypt");
  __typeof__(&RSA_Decrypt) dec = (__typeof__(&RSA_Decrypt))Symbol(cardcrypt, "RSA_Decrypt");
  char n[400] = {0}, e[8] = "010001", d[400] = {0}, c[400] = {0}, m[400] = {0};
  if (!gen || !enc || !dec) return;
  /* A fresh 512-bit key on every thread, with e preset to "010001". */
  gen(512, n, e, d);
  enc(n, e, "0123456789ABCDEF", 0, c);
  dec(n, d, c, 0, m);
  /* The result has no leading zeros. */
  thread_results[index] = strcmp(m, "123456789ABCDEF") == 0;
}

#ifdef _WIN32
static unsigned __stdcall ThreadMain(void* arg) {
  RsaRoundTrip((int)(size_t)arg);
  return 0;
}
#else
/* The slot index, 0 to 3, travels in the pointer argument and is cast back here. */
static void* ThreadMain(void* arg) {
  RsaRoundTrip((int)(size_t)arg);
  return NULL;
}
#endif

static int ProbeThreads(void) {
#ifdef _WIN32
  HANDLE threads[4];
  for (size_t i = 0; i < 4; ++i) {
    threads[i] = (HANDLE)_beginthreadex(NULL, 0, ThreadMain, (void*)i, 0, NULL);
  }
  WaitForMultipleObjects(4, threads, TRUE, INFINITE);
  for (int i = 0; i < 4; ++i) CloseHandle(threads[i]);
#else
  pthread_t threads[4];
  for (size_t i = 0; i < 4; ++i) pthread_create(&threads[i], NULL, ThreadMain, (void*)i);
  /* All four are joined before thread_results is read, so every slot has been written. */
  for (int i = 0; i < 4; ++i) pthread_join(threads[i], NULL);
#endif
  printf("rsa on four threads: %d %d %d %d\n", thread_results[0], thread_results[1],
         thread_results[2], thread_results[3]);
  for (int i = 0; i < 4; ++i) {
    if (!thread_results[i]) Fail("RSA round trip on a thread");
  }
  return 0;
}

int main(int argc, char** argv) {
  /* Usage and load errors exit with 2, apart from the 1 that means probe failures. */
  if (argc != 4) {
    fprintf(stderr, "usage: library_probe SEALCORE_LIBRARY CARDCRYPT_LIBRARY WORK_FOLDER\n");
    return 2;
  }
  sealcore = OpenLibrary(argv[1]);
  cardcrypt = OpenLibrary(argv[2]);
  if (!sealcore || !cardcrypt) {
    fprintf(stderr, "library_probe: cannot load the libraries\n");
    return 2;
  }
  ProbeSample();
  ProbeCodecs();
  ProbeCard();
  ProbeThreads();
  /* Last, since it changes the current directory for the rest of the process. */
  ProbeArchive(argv[3]);
  printf("%d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
