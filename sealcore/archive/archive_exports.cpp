#include <cstdio>

#include "platform/export.h"
#include "sealcore.h"
#include "archive/unzip_archive.h"
#include "archive/zip_file.h"

// Both functions talk to their caller only through standard output; the lines
// are flushed before returning so that they come before whatever the host
// prints next, even when its standard output is a pipe.
namespace {

template <typename Body>
int ArchiveCall(Body&& body) {
  const int result = platform::Guarded(0, [&] {
    body();
    return 0;
  });
  std::fflush(stdout);
  return result;
}

}  // namespace

SEALCORE_API int SEALCORE_CALL QENZip(const char* filePath, const char* archiveName) {
  return ArchiveCall([&] { sealcore::ZipFile(filePath, archiveName); });
}

SEALCORE_API int SEALCORE_CALL QENUnzip(const char* archiveName) {
  return ArchiveCall([&] { sealcore::UnzipArchive(archiveName); });
}
