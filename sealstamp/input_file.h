// The input document, read once into memory. A copy rather than a mapping:
// a mapped file that another process shortens meanwhile would end the
// calling process with SIGBUS.
#ifndef SEALSTAMP_INPUT_FILE_H
#define SEALSTAMP_INPUT_FILE_H

#include <string>

#include "platform/file_access.h"

namespace sealstamp {

// Reads the regular file |path| whole into |*bytes| and gives its identity
// in |*id|. False when it cannot be opened or read.
bool ReadInputFile(const char* path, std::string* bytes, platform::FileId* id);

}  // namespace sealstamp

#endif
