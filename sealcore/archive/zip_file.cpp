#include "sealcore/archive/zip_file.h"

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/file_access.h"
#include "platform/file_times.h"
#include "sealcore/archive/archive_names.h"

namespace sealcore {
namespace {

constexpr size_t kReadBufferSize = 16384;
// Entries of this size or more get zip64 headers: 0xFFFFFFFF itself is the
// marker that says "look in the zip64 field" in a 32-bit size.
constexpr long long kZip64Threshold = 0xFFFFFFFFLL;

constexpr int kMemoryLevel = 8;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Closes the archive on every way out, an exception included; zipClose also
// finishes an entry left open.
struct ZipCloser {
  void operator()(zipFile zf) const { zipClose(zf, nullptr); }
};
using Archive = std::unique_ptr<std::remove_pointer_t<zipFile>, ZipCloser>;

// The file's size by seeking to its end, or -1 when it cannot be opened.
long long FileSize(const char* path) {
  File f(platform::OpenFileForReading(path));
  if (!f) return -1;
  if (fseeko(f.get(), 0, SEEK_END) != 0) return 0;
  const off_t size = ftello(f.get());
  return size < 0 ? 0 : static_cast<long long>(size);
}

// Copies the file into the open entry. Returns 0, or the error marked by the
// first failing round: -1 for a short read, minizip's code for a write.
int CopyIntoEntry(zipFile zf, FILE* in, const char* path, unsigned char* buffer) {
  int err = ZIP_OK;
  size_t got = 0;
  do {
    got = std::fread(buffer, 1, kReadBufferSize, in);
    if (got < kReadBufferSize && !std::feof(in)) {
      std::printf("error in reading %s\n", path);
      err = ZIP_ERRNO;
    }
    if (got > 0) {
      const int written = zipWriteInFileInZip(zf, buffer, static_cast<unsigned>(got));
      if (written < 0) {
        std::printf("error in writing %s in the zipfile\n", path);
        // A read error of the same round keeps its mark.
        if (err == ZIP_OK) err = written;
      }
    }
  } while (err == ZIP_OK && got > 0);
  return err;
}

void StoreFile(zipFile zf, const char* path, unsigned char* buffer) {
  zip_fileinfo info{};
  info.dosDate = platform::FileDosDateTime(path);

  const long long size = FileSize(path);
  if (size >= 0) std::printf("File : %s is %lld bytes\n", path, size);
  const int zip64 = size >= kZip64Threshold ? 1 : 0;

  const std::string stored(StoredName(path));
  if (zipOpenNewFileInZip3_64(zf, stored.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, kMemoryLevel,
                              Z_DEFAULT_STRATEGY, nullptr, 0, zip64) != ZIP_OK) {
    std::printf("error in opening %s in zipfile\n", path);
    return;
  }
  File in(platform::OpenFileForReading(path));
  if (!in) {
    std::printf("error in opening %s for reading\n", path);
    return;
  }
  const int err = CopyIntoEntry(zf, in.get(), path, buffer);
  in.reset();
  // After a failed write the entry stays open; zipClose finishes it.
  if (err == ZIP_OK && zipCloseFileInZip(zf) != ZIP_OK) {
    std::printf("error in closing %s in the zipfile\n", path);
  }
}

}  // namespace

void ZipFile(const char* path, const char* archive_name) {
  if (!path || !archive_name) return;
  const std::string archive = ArchiveFileName(archive_name);
  // Checked before anything is created: a name with no room for its
  // extension cannot be written without cutting it further, which would
  // silently write some other file.
  if (archive.size() > kArchiveNameMax) {
    std::printf("error opening %s\n", archive.c_str());
    return;
  }
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kReadBufferSize]);

  zlib_filefunc64_def io;
  fill_fopen64_filefunc(&io);
  const Archive zf(zipOpen2_64(archive.c_str(), APPEND_STATUS_CREATE, nullptr, &io));
  if (!zf) {
    std::printf("error opening %s\n", archive.c_str());
    return;
  }
  std::printf("creating %s\n", archive.c_str());
  StoreFile(zf.get(), path, buffer.get());
}

}  // namespace sealcore
