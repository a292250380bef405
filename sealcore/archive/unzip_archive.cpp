#include "archive/unzip_archive.h"

#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/file_access.h"
#include "platform/file_times.h"
#include "archive/archive_names.h"

namespace sealcore {
namespace {

constexpr size_t kReadBufferSize = 8192;
constexpr char kZipSuffix[] = ".zip";
// General purpose flag bit 0 (APPNOTE.TXT 4.4.4): the entry is encrypted.
constexpr uLong kEncryptedFlag = 1;

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

struct UnzCloser {
  void operator()(unzFile uf) const { unzClose(uf); }
};
using Archive = std::unique_ptr<std::remove_pointer_t<unzFile>, UnzCloser>;

// What the extraction learns about the archive file through minizip's file
// functions, and what it remembers of the entries so far.
struct ArchiveState {
  seek64_file_func seek = nullptr;  // the stdio seek that does the work
  ZPOS64_T last_seek_set = 0;
  platform::FileId id{};
  // Where the central directory starts; it and everything after it hold no
  // entry's data.
  ZPOS64_T directory_start = 0;
  // The data of the entries extracted so far, as [start, end) by start.
  std::map<ZPOS64_T, ZPOS64_T> spans;
};

// minizip's "open": regular files only, opened without blocking, so that a
// FIFO cannot stall the call; the file's identity is kept, so that no entry
// is written over the archive being read.
voidpf ZCALLBACK OpenRegularFile(voidpf opaque, const void* name, int) {
  FILE* f = platform::OpenFileForReading(static_cast<const char*>(name));
  if (f && !platform::IdOfOpenFile(fileno(f), &static_cast<ArchiveState*>(opaque)->id)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

long ZCALLBACK RememberingSeek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin) {
  auto* state = static_cast<ArchiveState*>(opaque);
  if (origin == ZLIB_FILEFUNC_SEEK_SET) state->last_seek_set = offset;
  return state->seek(nullptr, stream, offset, origin);
}

// Records the data span [start, start + size) of the entry about to be
// extracted. Returns false when it overlaps the data of an entry extracted
// before or the central directory: that is how an archive of a few
// kilobytes makes gigabytes, by pointing many entries at the same data.
// Each byte of the archive then feeds at most one entry, which bounds the
// output by the archive's size times deflate's largest ratio.
bool ClaimSpan(ArchiveState* state, ZPOS64_T start, ZPOS64_T size) {
  if (size == 0) return true;
  const ZPOS64_T end = size > ~ZPOS64_T{0} - start ? ~ZPOS64_T{0} : start + size;
  if (end > state->directory_start) return false;
  auto next = state->spans.lower_bound(start);
  if (next != state->spans.end() && next->first < end) return false;
  if (next != state->spans.begin() && std::prev(next)->second > start) return false;
  state->spans.emplace_hint(next, start, end);
  return true;
}

bool HasDirectoryPart(const std::string& path) { return path.find('/') != std::string::npos; }

// Prepares the new file for |path|, creating its directory chain when the
// first try fails and there is one. Prints nothing but the chain's own
// complaint, naming the directory by the bytes of |stored|, the entry's name
// as the archive has it ("\" and "/" take the same places in both).
bool StageOutput(const std::string& path, const std::string& stored, const platform::FileId& keep,
                 platform::StagedFile* out) {
  if (out->StageBelowCurrentDirectory(path, false, nullptr, &keep)) return true;
  if (!HasDirectoryPart(path)) return false;
  std::string failed_directory;
  const bool staged = out->StageBelowCurrentDirectory(path, true, &failed_directory, &keep);
  if (!failed_directory.empty()) {
    std::printf("couldn't create directory %s\n",
                PrintableName(std::string_view(stored).substr(0, failed_directory.size())).c_str());
  }
  return staged;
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
    if (!platform::WriteAll(fd, buffer, static_cast<size_t>(got))) {
      std::printf("error in writing extracted file\n");
      return false;
    }
  }
}

// minizip's code for an entry it was asked to open without a password.
int RefusalCode(const unz_file_info64& info) {
  // Without a password minizip would hand out the ciphertext as the data.
  if (info.flag & kEncryptedFlag) return UNZ_PARAMERROR;
  // minizip opens an entry of any other method in raw mode and would hand
  // out its compressed bytes (bzip2, LZMA, ...) as the file's content, with
  // no CRC check to notice; refuse it as minizip refuses a damaged header.
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
    return UNZ_BADZIPFILE;
  }
  return UNZ_OK;
}

// |path| is where the entry goes on disk; |stored| is its name as the
// archive records it, which the lines show, since that is the name the user
// knows.
// The data goes into a new file that takes the entry's name only once the
// data is complete: an entry that fails leaves an existing file as it was.
void ExtractFile(unzFile uf, ArchiveState* state, const std::string& path,
                 const std::string& stored, const unz_file_info64& info, char* buffer) {
  const std::string shown = PrintableName(stored);
  int err = RefusalCode(info);
  if (err == UNZ_OK) err = unzOpenCurrentFilePassword(uf, nullptr);
  if (err != UNZ_OK) {
    std::printf("error %d with zipfile in unzOpenCurrentFilePassword\n", err);
    unzCloseCurrentFile(uf);
    return;
  }
  if (!ClaimSpan(state, unzGetCurrentFileZStreamPos64(uf), info.compressed_size)) {
    std::printf("skipping overlapping entry %s (possible zip bomb)\n", shown.c_str());
    unzCloseCurrentFile(uf);
    return;
  }
  platform::StagedFile out;
  if (!StageOutput(path, stored, state->id, &out)) {
    std::printf("error opening %s\n", shown.c_str());
    CloseEntryReporting(uf);
    return;
  }
  std::printf(" extracting: %s\n", shown.c_str());
  bool ok = CopyEntry(uf, out.fd(), buffer);
  if (ok) {
    time_t modified = 0;
    if (platform::DosDateTimeToTime(static_cast<uint32_t>(info.dosDate), &modified)) {
      // Windows keeps a creation time and extraction gives it the entry's
      // date too; elsewhere the call does nothing.
      platform::SetModificationTime(out.fd(), modified);
      platform::SetCreationTime(out.fd(), modified);
    }
    if (!out.Commit()) {
      std::printf("error in writing extracted file\n");
      ok = false;
    }
  }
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
bool ExtractEntry(unzFile uf, ArchiveState* state) {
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
    std::printf("skipping unsafe entry %s\n", PrintableName(stored).c_str());
  } else if (path.empty() || path.back() == '/') {
    std::printf("creating directory %s\n", PrintableName(stored).c_str());
    // An existing directory, or one that cannot be made, is no reason to
    // stop; files below report what they cannot create.
    platform::MakeDirectoryBelowCurrentDirectory(path, true);
  } else {
    ExtractFile(uf, state, path, stored, info, buffer.get());
  }
  return true;
}

void ExtractAll(unzFile uf, ArchiveState* state) {
  unz_global_info64 global{};
  unzGetGlobalInfo64(uf, &global);
  for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
    if (!ExtractEntry(uf, state)) return;
    if (i + 1 == global.number_entry) return;
    // A record that cannot be read (damaged, or missing because the count
    // claims more than there are) is reported as reading the first one is.
    const int err = unzGoToNextFile(uf);
    if (err == UNZ_END_OF_LIST_OF_FILE) return;
    if (err != UNZ_OK) {
      std::printf("error %d with zipfile in unzGetCurrentFileInfo\n", err);
      return;
    }
  }
}

unzFile OpenArchive(const std::string& name, ArchiveState* state) {
  zlib_filefunc64_def io;
  fill_fopen64_filefunc(&io);
  state->seek = io.zseek64_file;
  io.zopen64_file = OpenRegularFile;
  io.zseek64_file = RememberingSeek;
  io.opaque = state;
  unzFile uf = unzOpen2_64(name.c_str(), &io);
  // Opening ends by moving to the first central record: the directory's
  // start, wherever the archive begins inside the file.
  if (uf) state->directory_start = state->last_seek_set;
  return uf;
}

}  // namespace

void UnzipArchive(const char* archive_name) {
  if (!archive_name) return;
  const std::string name(archive_name);
  // Neither name may exceed kArchiveNameMax; shortening one instead would
  // open some other archive.
  // The state outlives the archive handle, whose file functions use it.
  ArchiveState state;
  Archive uf;
  if (name.size() <= kArchiveNameMax) uf.reset(OpenArchive(name, &state));
  if (!uf && name.size() + std::strlen(kZipSuffix) <= kArchiveNameMax) {
    uf.reset(OpenArchive(name + kZipSuffix, &state));
  }
  if (!uf) {
    std::printf("Cannot open %s or %s.zip\n", archive_name, archive_name);
    return;
  }
  std::printf("%s opened \n", archive_name);
  ExtractAll(uf.get(), &state);
}

}  // namespace sealcore
