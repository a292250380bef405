/* A program an integrator might write: it is built against an installed
 * sealkit tree and checks one known answer from each library. */
#include <stdio.h>
#include <string.h>

#include "cardcrypt.h"
#include "sealcore.h"

int main(void) {
  /* GB/T 32905-2016, example 1: SM3("abc"). */
  static const unsigned char kSm3Abc[32] = {
      0x66, 0xc7, 0xf0, 0xf4, 0x62, 0xee, 0xed, 0xd9, 0xd1, 0xf2, 0xd4, 0x6b, 0xdc, 0x10, 0xe4, 0xe2,
      0x41, 0x67, 0xc4, 0x87, 0x5c, 0xf2, 0xf7, 0xa2, 0x29, 0x7d, 0xa0, 0x2b, 0x8f, 0x4b, 0xa8, 0xe0};
  unsigned char digest[32];
  if (QENHash((const unsigned char*)"abc", 3, digest) != 0 || memcmp(digest, kSm3Abc, 32) != 0) {
    fprintf(stderr, "consumer: SM3 differs\n");
    return 1;
  }
  /* The classic DES example: key 133457799BBCDFF1, block 0123456789ABCDEF. */
  char cipher[17] = {0};
  Des(cipher, "133457799BBCDFF1", "0123456789ABCDEF");
  if (strcmp(cipher, "85E813540F0AB405") != 0) {
    fprintf(stderr, "consumer: DES gives %s\n", cipher);
    return 1;
  }
  printf("consumer: sealcore and cardcrypt answer as expected\n");
  return 0;
}
