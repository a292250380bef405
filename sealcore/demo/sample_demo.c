/* Builds a signature sample from a sign-info record, writes it to the file
 * named on the command line, reads the file back and prints what it holds. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sealcore.h"

/* The smallest GIF: one transparent pixel. */
static const unsigned char kPixelGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "demo.sign";
  /* calloc zeroes each record, so every field not set below is zero when the sample is built. */
  SignInfoRecord* info = calloc(1, sizeof *info);
  SignInfoRecord* back = calloc(1, sizeof *back);
  unsigned char sample[32768];
  /* length starts at the buffer's capacity. After QENCreateSIGN it is used as the sample's size
     for writing and printing. */
  int length = (int)sizeof sample;
  if (!info || !back) return 1;

  strcpy(info->UserName, "Li Lei");
  strcpy(info->PIN, "123456");
  memcpy(info->Image, kPixelGif, sizeof kPixelGif);
  info->ImageLength = (int)sizeof kPixelGif;
  info->ImageWidth = 1;
  info->ImageHeight = 1;

  if (QENCreateSIGN(info, sample, &length) != 0) {
    fprintf(stderr, "sample_demo: could not build the sample\n");
    return 1;
  }
  FILE* f = fopen(path, "wb");
  /* The file counts as written only if every byte went out and fclose succeeded, since fclose can
     still fail while flushing buffered data. */
  if (!f || fwrite(sample, 1, (size_t)length, f) != (size_t)length || fclose(f) != 0) {
    fprintf(stderr, "sample_demo: cannot write %s\n", path);
    return 1;
  }
  printf("wrote %s: %d bytes\n", path, length);

  f = fopen(path, "rb");
  if (!f) return 1;
  /* The number of bytes actually read, not the earlier length, tells QENExtractSignInfo how much
     sample there is. */
  length = (int)fread(sample, 1, sizeof sample, f);
  fclose(f);
  /* Only a result of 1 counts as success here, unlike the 0 checked for QENCreateSIGN. */
  if (QENExtractSignInfo(sample, length, back) != 1) {
    fprintf(stderr, "sample_demo: %s is not a readable sample\n", path);
    return 1;
  }
  printf("read back: user \"%s\", password \"%s\", image %d bytes (%dx%d), certificate %d bytes\n",
         back->UserName, back->PIN, back->ImageLength, back->ImageWidth, back->ImageHeight,
         back->CertLength);
  /* Only the fields set above are compared, and the image is compared over the GIF's size. */
  const int same = strcmp(back->UserName, info->UserName) == 0 &&
                   strcmp(back->PIN, info->PIN) == 0 && back->ImageLength == info->ImageLength &&
                   memcmp(back->Image, info->Image, sizeof kPixelGif) == 0;
  printf("round trip %s\n", same ? "ok" : "FAILED");
  free(info);
  free(back);
  return same ? 0 : 1;
}
