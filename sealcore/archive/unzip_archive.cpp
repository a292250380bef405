#include "sealcore/archive/unzip_archive.h"

#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/file_access.h"
#include "platform/file_times.h"
#include "sealcore/archive/archive_names.h"

namespace sealcore {
namespace {

constexpr size_t kReadBufferSize = 8192;
constexpr char kZipSuffix[] = ".zip";

// Writes all |size| bytes, riding out short writes, as one fwrite item would.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Released on every way out, an exception included.
class OutputFile {
 public:
  explicit OutputFile(int fd) : fd_(fd) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Close(); }
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

struct UnzCloser {
  void operator()(unzFile uf) const { unzClose(uf); }
};
using Archive = std::unique_ptr<std::remove_pointer_t<unzFile>, UnzCloser>;

bool HasDirectoryPart(const std::string& path) { return path.find('/') != std::string::npos; }

// Opens the output file |path|, creating its directory chain when the first
// try fails and there is one. Prints nothing but the chain's own complaint,
// naming the directory by the bytes of |stored|, the entry's name as the
// archive has it ("\" and "/" take the same places in both).
int OpenOutput(const std::string& path, const std::string& stored) {
  int fd = platform::OpenBelowCurrentDirectory(path, false, nullptr);
  if (fd >= 0 || !HasDirectoryPart(path)) return fd;
  std::string failed_directory;
  fd = platform::OpenBelowCurrentDirectory(path, true, &failed_directory);
  if (!failed_directory.empty()) {
    std::printf("couldn't create directory %.*s\n", static_cast<int>(failed_directory.size()),
                stored.c_str());
  }
  return fd;
}

void CloseEntryReporting(unzFile uf) {
  const int err = unzCloseCurrentFile(uf);
  if (err != UNZ_OK) std::printf("error %d with zipfile in unzCloseCurrentFile\n", err);
}

// Copies the open entry's data into |fd|. Returns false after a failure,
// which it has reported.
bool CopyEntry(unzFile uf, int fd, char* buffer) {
  for (;;) {
    const int got = unzReadCurrentFile(uf, buffer, kReadBufferSize);
    if (got < 0) {
      std::printf("error %d with zipfile in unzReadCurrentFile\n", got);
      return false;
    }
    if (got == 0) return true;
    if (!WriteAll(fd, buffer, static_cast<size_t>(got))) {
      std::printf("error in writing extracted file\n");
      return false;
    }
  }
}

// |path| is where the entry goes on disk; |stored| is the name the lines
// show, as the archive records it, since that is the name the user knows.
void ExtractFile(unzFile uf, const std::string& path, const std::string& stored,
                 const unz_file_info64& info, char* buffer) {
  // minizip opens an entry of any other method in raw mode and would hand
  // out its compressed bytes (bzip2, LZMA, ...) as the file's content, with
  // no CRC check to notice; refuse it as minizip refuses a damaged header.
  const bool known_method = info.compression_method == 0 || info.compression_method == Z_DEFLATED;
  const int err = known_method ? unzOpenCurrentFilePassword(uf, nullptr) : UNZ_BADZIPFILE;
  if (err != UNZ_OK) {
    std::printf("error %d with zipfile in unzOpenCurrentFilePassword\n", err);
    unzCloseCurrentFile(uf);
    return;
  }
  OutputFile out(OpenOutput(path, stored));
  if (out.get() < 0) {
    std::printf("error opening %s\n", stored.c_str());
    CloseEntryReporting(uf);
    return;
  }
  std::printf(" extracting: %s\n", stored.c_str());
  const bool ok = CopyEntry(uf, out.get(), buffer);
  if (ok) {
    // Set through the descriptor that wrote the file: a second open by name
    // could fail (a umask without owner write) or reach another file.
    time_t modified = 0;
    if (platform::DosDateTimeToTime(static_cast<uint32_t>(info.dosDate), &modified)) {
      platform::SetModificationTime(out.get(), modified);
    }
  }
  out.Close();
  if (ok) {
    // This is where minizip compares the CRC; the data is kept either way,
    // since a damaged file may still be worth more than none.
    CloseEntryReporting(uf);
  } else {
    unzCloseCurrentFile(uf);
  }
}

// Reads the current entry's information and its full name (which may hold a
// zero byte or exceed any fixed buffer). Returns minizip's code.
int CurrentEntry(unzFile uf, unz_file_info64* info, std::string* name) {
  int err = unzGetCurrentFileInfo64(uf, info, nullptr, 0, nullptr, 0, nullptr, 0);
  if (err != UNZ_OK) return err;
  std::vector<char> text(info->size_filename + 1);
  err = unzGetCurrentFileInfo64(uf, info, text.data(), static_cast<uLong>(text.size()), nullptr, 0,
                                nullptr, 0);
  if (err != UNZ_OK) return err;
  name->assign(text.data(), info->size_filename);
  return UNZ_OK;
}

// Extracts one entry. Returns false when extraction must stop.
bool ExtractEntry(unzFile uf) {
  unz_file_info64 info{};
  std::string stored;
  const int err = CurrentEntry(uf, &info, &stored);
  if (err != UNZ_OK) {
    std::printf("error %d with zipfile in unzGetCurrentFileInfo\n", err);
    return false;
  }
  const std::unique_ptr<char, FreeDeleter> buffer(static_cast<char*>(std::malloc(kReadBufferSize)));
  if (!buffer) {
    std::printf("Error allocating memory");
    return false;
  }
  std::string path;
  if (!EntryPathBelowCurrentDirectory(stored, &path)) {
    // The name is printed as far as a C string carries it.
    std::printf("skipping unsafe entry %s\n", stored.c_str());
  } else if (path.empty() || path.back() == '/') {
    std::printf("creating directory %s\n", stored.c_str());
    // Like a one-level mkdir: an existing directory or a missing parent is
    // no reason to stop, and files below create what they need.
    platform::MakeDirectoryBelowCurrentDirectory(path);
  } else {
    ExtractFile(uf, path, stored, info, buffer.get());
  }
  return true;
}

void ExtractAll(unzFile uf) {
  unz_global_info64 global{};
  unzGetGlobalInfo64(uf, &global);
  for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
    if (!ExtractEntry(uf)) return;
    if (i + 1 < global.number_entry && unzGoToNextFile(uf) != UNZ_OK) return;
  }
}

unzFile OpenArchive(const char* name) {
  zlib_filefunc64_def io;
  fill_fopen64_filefunc(&io);
  return unzOpen2_64(name, &io);
}

}  // namespace

void UnzipArchive(const char* archive_name) {
  if (!archive_name) return;
  const std::string name(archive_name);
  // Neither name may exceed kArchiveNameMax; shortening one instead would
  // open some other archive.
  Archive uf;
  if (name.size() <= kArchiveNameMax) uf.reset(OpenArchive(name.c_str()));
  if (!uf && name.size() + std::strlen(kZipSuffix) <= kArchiveNameMax) {
    uf.reset(OpenArchive((name + kZipSuffix).c_str()));
  }
  if (!uf) {
    std::printf("Cannot open %s or %s.zip\n", archive_name, archive_name);
    return;
  }
  std::printf("%s opened \n", archive_name);
  ExtractAll(uf.get());
}

}  // namespace sealcore
