/* The public header must serve C hosts with the same record layout. */
#include <stddef.h>

#include "sealcore.h"

_Static_assert(offsetof(SignInfoRecord, Image) == 42, "record layout");
_Static_assert(offsetof(SignInfoRecord, Cert) == 12330, "record layout");

int SealcoreHeaderCompilesAsC(void) { return (int)sizeof(SignInfoRecord); }
