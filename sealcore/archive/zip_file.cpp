#include "archive/zip_file.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/file_access.h"
#include "platform/file_times.h"
#include "archive/archive_names.h"

namespace sealcore {
namespace {

constexpr size_t kReadBufferSize = 16384;
// Entries of this size or more get zip64 headers: 0xFFFFFFFF itself is the
// marker that says "look in the zip64 field" in a 32-bit size.
constexpr long long kZip64Threshold = 0xFFFFFFFFLL;
// The most an entry without zip64 headers can hold.
constexpr long long kPlainEntryMax = kZip64Threshold - 1;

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

// minizip's "open" of the archive: a stream on the staged file, whose name
// it never learns (|opaque| points to its descriptor).
voidpf ZCALLBACK OpenStaged(voidpf opaque, const void*, int) {
  const int fd = dup(*static_cast<const int*>(opaque));
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "r+b");
  if (!f) close(fd);
  return f;
}

// The file's size by seeking to its end, or -1 when it has no end to seek
// to (files of /proc). The descriptor's own seek, since stdio would take the
// size that fstat reports, 0 for those. Leaves the file at its start.
long long MeasureSize(FILE* in) {
  const int fd = fileno(in);
  const off_t size = lseek(fd, 0, SEEK_END);
  if (size < 0 || lseek(fd, 0, SEEK_SET) != 0) return -1;
  return static_cast<long long>(size);
}

// Copies at most |limit| bytes of the file into the open entry. Returns 0,
// or the error marked by the first failing round: -1 for a short read,
// minizip's code for a write. With |must_end| the file must end within
// |limit| bytes, else that is a read error too.
int CopyIntoEntry(zipFile zf, FILE* in, const char* path, unsigned char* buffer, long long limit,
                  bool must_end) {
  int err = ZIP_OK;
  size_t got = 0;
  do {
    const size_t want = static_cast<size_t>(std::min<long long>(kReadBufferSize, limit));
    got = want > 0 ? std::fread(buffer, 1, want, in) : 0;
    limit -= static_cast<long long>(got);
    if (got < want && !std::feof(in)) {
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
  if (err == ZIP_OK && must_end && limit == 0 && std::fgetc(in) != EOF) {
    std::printf("error in reading %s\n", path);
    err = ZIP_ERRNO;
  }
  return err;
}

// Stores the file |in| (null when it could not be opened) as the archive's
// one entry. Returns false after a failure, which it has reported.
bool StoreFile(zipFile zf, const char* path, FILE* in, unsigned char* buffer) {
  zip_fileinfo info{};
  long long size = 0;
  bool size_known = false;
  if (in) {
    struct stat st {};
    if (fstat(fileno(in), &st) == 0) info.dosDate = platform::LocalDosDateTime(st.st_mtime);
    const long long measured = MeasureSize(in);
    size_known = measured >= 0;
    size = size_known ? measured : 0;
    std::printf("File : %s is %lld bytes\n", path, size);
  } else {
    info.dosDate = platform::FileDosDateTime(path);
  }
  const int zip64 = size >= kZip64Threshold ? 1 : 0;

  const std::string stored(StoredName(path));
  if (zipOpenNewFileInZip3_64(zf, stored.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, kMemoryLevel,
                              Z_DEFAULT_STRATEGY, nullptr, 0, zip64) != ZIP_OK) {
    std::printf("error in opening %s in zipfile\n", path);
    return false;
  }
  if (!in) {
    std::printf("error in opening %s for reading\n", path);
    return false;
  }
  // The entry holds the bytes measured before its headers were chosen: a
  // file that grows meanwhile could otherwise outgrow headers without
  // zip64. A file without a measurable size is read to its end, which must
  // come within what headers without zip64 can describe.
  const int err = size_known ? CopyIntoEntry(zf, in, path, buffer, size, false)
                             : CopyIntoEntry(zf, in, path, buffer, kPlainEntryMax, true);
  if (err != ZIP_OK) return false;
  if (zipCloseFileInZip(zf) != ZIP_OK) {
    std::printf("error in closing %s in the zipfile\n", path);
    return false;
  }
  return true;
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

  // Opened first, without blocking, so that a FIFO or a device is refused
  // before it can stall the call, and so that the archive can be told apart
  // from it: writing the archive over its own input would lose the input.
  const File in(platform::OpenFileForReading(path));
  platform::FileId input{};
  const bool input_known = in && platform::IdOfOpenFile(fileno(in.get()), &input);

  // The archive is built beside its target and takes its name only when
  // complete, so a failure leaves an existing archive as it was.
  platform::StagedFile staged;
  if (!staged.Stage(archive, input_known ? &input : nullptr)) {
    std::printf("error opening %s\n", archive.c_str());
    return;
  }
  int staged_fd = staged.fd();
  zlib_filefunc64_def io;
  fill_fopen64_filefunc(&io);
  io.zopen64_file = OpenStaged;
  io.opaque = &staged_fd;
  Archive zf(zipOpen2_64(archive.c_str(), APPEND_STATUS_CREATE, nullptr, &io));
  if (!zf) {
    std::printf("error opening %s\n", archive.c_str());
    return;
  }
  std::printf("creating %s\n", archive.c_str());
  const bool stored = StoreFile(zf.get(), path, in.get(), buffer.get());
  const int closed = zipClose(zf.release(), nullptr);
  if (!stored) return;
  if (closed != ZIP_OK || !staged.Commit()) std::printf("error closing %s\n", archive.c_str());
}

}  // namespace sealcore
