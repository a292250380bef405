/* Prints every field of a signature sample as QENExtractSignInfo reads it,
 * one "Name=value" line each, bytes in hex, so that the end-to-end tests can
 * check what sealtool wrote without going through sealtool. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sealcore.h"

static void PrintHex(const char* name, const unsigned char* bytes, size_t length) {
  printf("%s=", name);
  for (size_t i = 0; i < length; ++i) printf("%02x", bytes[i]);
  printf("\n");
}

int main(int argc, char** argv) {
  static unsigned char data[1 << 20];
  if (argc != 2) return 2;
  FILE* f = fopen(argv[1], "rb");
  if (!f) return 1;
  size_t length = fread(data, 1, sizeof data, f);
  fclose(f);
  SignInfoRecord* info = calloc(1, sizeof *info);
  if (!info || QENExtractSignInfo(data, (int)length, info) != 1) return 1;
  PrintHex("UserName", (const unsigned char*)info->UserName, strlen(info->UserName));
  PrintHex("PIN", (const unsigned char*)info->PIN, strlen(info->PIN));
  PrintHex("Image", info->Image, info->ImageLength > 0 ? (size_t)info->ImageLength : 0);
  PrintHex("Cert", info->Cert, info->CertLength > 0 ? (size_t)info->CertLength : 0);
  printf("ImageLength=%d\nCertLength=%d\nCertType=%d\nImageWidth=%d\nImageHeight=%d\n",
         info->ImageLength, info->CertLength, info->CertType, info->ImageWidth, info->ImageHeight);
  free(info);
  return 0;
}
