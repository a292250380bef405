/* The public header as a C caller includes it, alone. */
#include "sealstamp.h"

int SealstampHeaderCompilesAsC(void) {
  SealstampPlacement placement = {1, 0.0, 0.0, 10.0, 10.0, SEALSTAMP_UNITS_MM};
  SealstampSigner signer = {0, 0, 0, 0, 0, 0, 0};
  (void)placement;
  (void)signer;
  return SEALSTAMP_ERR_INPUT;
}
