// The sign-info document: the XML inside every signature sample.
//
//   <SignInfo>
//       <UserName>name in UTF-8</UserName>
//       <PIN>password bytes</PIN>
//       <Image type="gif" width="W" height="H">sample base64</Image>
//       <Cert certType="T">sample base64</Cert>
//   </SignInfo>
//
// Four-space indent, "\n" after every line, " />" for a child without text.
#ifndef SEALCORE_SAMPLE_SIGN_DOCUMENT_H
#define SEALCORE_SAMPLE_SIGN_DOCUMENT_H

#include <cstddef>
#include <string>

#include "sealcore.h"

namespace sealcore {

// Prints the document of |record|, whose image and certificate lengths the
// caller has checked against the record's arrays.
std::string PrintSignDocument(const SignInfoRecord& record);

// Fills the zeroed |work| record from the document |text|, which ends in
// kTextPadding zero bytes (see byte_buffer.h). Returns false when the text
// holds no element, nests elements deeper than 32 levels, gives a tag more
// than 64 attributes, holds more than 128 '<' or 128 '=' in all, or holds a
// PIN, image or certificate too large for the record.
bool ReadSignDocument(const char* text, SignInfoRecord* work);

}  // namespace sealcore

#endif
