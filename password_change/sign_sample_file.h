// One signature sample held in memory: its path, its decoded sign info, its
// encoded bytes and the outcome of the last operation. It does all file and
// library work of a password change (reading, decoding and encoding through
// libsealcore, writing); the programs do all user interaction. Plain C++:
// paths and passwords are byte strings in the user's narrow code set, as the
// sign-info record holds them, so what a user types reaches the sample
// unchanged.
//
// Differences from the Windows tool, as a caller sees them:
//  - WriteSample replaces the file crash-safely (platform/atomic_file.h): the
//    new sample is written unseen in the same folder, flushed to the disk and
//    renamed over the old one, so any failure (at opening, in the middle of
//    writing, a killed process) leaves the old file as it was and nothing
//    else behind, and sets kWriteFailed (a process killed in the instant of
//    the final rename may leave a complete copy of the new sample under a
//    hidden ".sealkit-" name beside it). This needs a writable folder, not
//    only a writable file; it gives the sample a new inode (another hard
//    link to the old file keeps the old sample); it keeps the file's owner,
//    group and permission bits and refuses (kWriteFailed) when it cannot
//    keep them; a symbolic link keeps pointing at the file.
//  - A sample that has gone from its path since Open (deleted or renamed
//    away) is not made anew (kWriteFailed); a read-only file (no write
//    permission bit) is not replaced (kWriteFailed), also for root.
//  - ChangePassword refuses a password of more than 20 bytes or holding a
//    zero byte: it returns -1 and changes nothing, neither record nor status
//    nor file.
//  - Open reads regular files only, without waiting on a FIFO or device, and
//    refuses files over kMaxSampleFileSize bytes (kReadFailed); a read error
//    after opening is kReadFailed too.
//  - BuildSample grows its buffer by at least one byte per step and gives up
//    (kBuildFailed) past kMaxSampleFileSize.
//  - The record and the sample bytes are wiped before they are freed.
#ifndef PASSWORD_CHANGE_SIGN_SAMPLE_FILE_H
#define PASSWORD_CHANGE_SIGN_SAMPLE_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "sealcore.h"

// Outcome of the last operation of a CSignSampleFile.
enum SampleStatus : int32_t {
  kNotLoaded = -1,   // "没有输入签名样本！"
  kOk = 0,           // ""
  kReadFailed = 1,   // "读取签名样本文件失败！"
  kParseFailed = 2,  // "解析签名样本文件失败！"
  kBuildFailed = 3,  // "生成签名样本失败！"
  kWriteFailed = 4,  // "写签名样本失败！"
};

// Largest sample file read or written; a full record encodes to under 32 KiB.
constexpr int32_t kMaxSampleFileSize = 16 * 1024 * 1024;
// Bytes a password may take (the record's PIN field without its terminator).
constexpr size_t kMaxPasswordBytes = SEALCORE_PIN_SIZE - 1;

// The user's text for |status| (UTF-8), as in the comments above.
const char* SampleStatusText(SampleStatus status);

// What turns a record into sample bytes: QENCreateSIGN's contract, and its
// calling convention (SEALCORE_CALL: __stdcall on 32-bit Windows).
using SampleEncoder = int(SEALCORE_CALL*)(const SignInfoRecord* record, unsigned char* buffer,
                                          int* length);

class CSignSampleFile {
 public:
  // |encoder| is QENCreateSIGN unless a test needs another.
  explicit CSignSampleFile(SampleEncoder encoder = nullptr);
  ~CSignSampleFile();
  CSignSampleFile(const CSignSampleFile&) = delete;
  CSignSampleFile& operator=(const CSignSampleFile&) = delete;

  // Forgets the sample held so far and reads the one at |path| (a narrow
  // file-system path). Returns 0 (status kOk) or -1 (kReadFailed: cannot be
  // opened or read, or not a regular file; kParseFailed: QENExtractSignInfo
  // refused the bytes).
  int Open(const std::string& path);
  // Puts |password| (narrow bytes) into the record, encodes it and writes it
  // over the file. Returns 0, or -1 when the status was not kOk (nothing
  // done), the password is over kMaxPasswordBytes or holds a zero byte
  // (nothing done), or building (kBuildFailed) or writing (kWriteFailed)
  // failed; after those two the record already holds the new password and
  // the file is untouched.
  int ChangePassword(const std::string& password);
  // The text of the current status (see SampleStatus).
  std::string GetErrorText() const { return SampleStatusText(Status()); }

  SampleStatus Status() const { return static_cast<SampleStatus>(m_status); }
  const std::string& Path() const { return m_path; }
  // The decoded sign info; zero until a successful Open.
  const SignInfoRecord& Record() const { return *m_record; }

 private:
  int ReadSample();
  int BuildSample();
  int WriteSample();
  void ReleaseData();

  SampleEncoder m_encoder;
  std::string m_path;
  SignInfoRecord* m_record;
  unsigned char* m_data = nullptr;
  int32_t m_dataLength = 0;
  int32_t m_dataCapacity = 0;
  int32_t m_status = kNotLoaded;
};

#endif
