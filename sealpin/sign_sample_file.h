// One signature sample held in memory: its path, its decoded sign info, its
// encoded bytes and the outcome of the last operation. It does all file and
// library work of the password tool (reading, decoding and encoding through
// libsealcore, writing); the dialog does all user interaction.
//
// Differences from the Windows tool, as a caller sees them:
//  - WriteSample replaces the file crash-safely (platform/atomic_file.h): the
//    new sample goes to a temporary file in the same folder, is flushed to
//    the disk and renamed over the old one. Any failure, at opening or in
//    the middle of writing, leaves the old file as it was and sets
//    kWriteFailed.
//  - ChangePassword refuses a password whose narrow form (the user's code
//    set, platform/codepage.h) needs more than 20 bytes: it returns -1 and
//    changes nothing, neither record nor status nor file.
//  - Open refuses files over kMaxSampleFileSize bytes (kReadFailed), and a
//    read error after opening is kReadFailed instead of an exception.
//  - BuildSample grows its buffer by at least one byte per step and gives up
//    (kBuildFailed) past kMaxSampleFileSize.
//  - The record and the sample bytes are wiped before they are freed.
#ifndef SEALPIN_SIGN_SAMPLE_FILE_H
#define SEALPIN_SIGN_SAMPLE_FILE_H

#include <QByteArray>
#include <QString>

#include <cstdint>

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
// Bytes a password may take in its narrow form (the record's PIN field
// without its terminator).
constexpr int kMaxPasswordBytes = SEALCORE_PIN_SIZE - 1;

// The narrow form of |password| as the record holds it, or an empty array
// with |*too_long| set when it needs more than kMaxPasswordBytes bytes.
QByteArray PasswordToNarrow(const QString& password, bool* too_long);

class CSignSampleFile {
 public:
  CSignSampleFile();
  ~CSignSampleFile();
  CSignSampleFile(const CSignSampleFile&) = delete;
  CSignSampleFile& operator=(const CSignSampleFile&) = delete;

  // Forgets the sample held so far and reads the one at |path|. Returns 0
  // (status kOk) or -1 (kReadFailed: cannot be opened or read; kParseFailed:
  // QENExtractSignInfo refused the bytes).
  int Open(const QString& path);
  // Puts |password| into the record, encodes it and writes it over the
  // file. Returns 0, or -1 when the status was not kOk (nothing done), the
  // password is too long (nothing done), or building (kBuildFailed) or
  // writing (kWriteFailed) failed; after those two the record already holds
  // the new password and the file is untouched.
  int ChangePassword(const QString& password);
  // The text of the current status (see SampleStatus).
  QString GetErrorText() const;

  SampleStatus Status() const { return static_cast<SampleStatus>(m_status); }
  const QString& Path() const { return m_path; }
  // The decoded sign info; zero until a successful Open.
  const SignInfoRecord& Record() const { return *m_record; }

 private:
  int ReadSample();
  int BuildSample();
  int WriteSample();
  void ReleaseData();

  QString m_path;
  SignInfoRecord* m_record;
  unsigned char* m_data = nullptr;
  int32_t m_dataLength = 0;
  int32_t m_dataCapacity = 0;
  int32_t m_status = kNotLoaded;
};

#endif
