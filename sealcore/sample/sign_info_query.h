// Items of a decoded sign-info record, copied out under the query rules.
#ifndef SEALCORE_SAMPLE_SIGN_INFO_QUERY_H
#define SEALCORE_SAMPLE_SIGN_INFO_QUERY_H

#include "sealcore.h"

namespace sealcore {

// QENExtractSignInfoItem's copy rules for one item of |record|.
void CopyItem(const SignInfoRecord& record, int item, unsigned char* out, int* outLength);

// QENExtractAllSignInfo's copy rules, in its order.
void CopyAllItems(const SignInfoRecord& record, char* userName, char* pin, unsigned char* image,
                  int* imageLength, int* width, int* height, unsigned char* cert, int* certLength,
                  int* certType);

}  // namespace sealcore

#endif
