/*
 * Keeps one sample between calls. Open clears the record and the buffer, and ReadSample reads the
 * file into them and decodes it. ChangePassword runs only while m_status is kOk: it puts the PIN
 * into the record, BuildSample re-encodes it into the same buffer and grows it on demand, and
 * WriteSample replaces the file. m_status holds the outcome of the last step.
 */
#include "sign_sample_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/atomic_file.h"
#include "platform/file_access.h"
#include "platform/secure_zero.h"

const char* SampleStatusText(SampleStatus status) {
  switch (status) {
    case kNotLoaded:
      return "没有输入签名样本！";
    case kOk:
      return "";
    case kReadFailed:
      return "读取签名样本文件失败！";
    case kParseFailed:
      return "解析签名样本文件失败！";
    case kBuildFailed:
      return "生成签名样本失败！";
    case kWriteFailed:
      return "写签名样本失败！";
  }
  // Reached only by a value outside the enum, such as an int cast to SampleStatus.
  return "";
}

// A null encoder means QENCreateSIGN; the record is allocated once here and every Open reuses it.
CSignSampleFile::CSignSampleFile(SampleEncoder encoder)
    : m_encoder(encoder ? encoder : QENCreateSIGN), m_record(new SignInfoRecord) {}

CSignSampleFile::~CSignSampleFile() {
  ReleaseData();
  platform::SecureZero(m_record, sizeof *m_record);
  delete m_record;
}

void CSignSampleFile::ReleaseData() {
  // The whole capacity is wiped, since an earlier and longer sample may lie past m_dataLength.
  if (m_data) platform::SecureZero(m_data, static_cast<size_t>(m_dataCapacity));
  delete[] m_data;
  m_data = nullptr;
  m_dataCapacity = 0;
  m_dataLength = 0;
}

int CSignSampleFile::Open(const std::string& path) {
  // Clearing first means a failed open leaves an empty PIN rather than the previous sample's, and
  // the buffer is kept for reuse.
  std::memset(m_record, 0, sizeof *m_record);
  if (m_data) std::memset(m_data, 0, static_cast<size_t>(m_dataCapacity));
  m_path.clear();
  m_dataLength = 0;
  m_status = kNotLoaded;
  m_path = path;
  return ReadSample();
}

int CSignSampleFile::ReadSample() {
  // Regular files only, opened without blocking: a FIFO must not hang us.
  FILE* file = m_path.empty() ? nullptr : platform::OpenFileForReading(m_path.c_str());
  if (file == nullptr) {
    m_status = kReadFailed;
    return -1;
  }
  // Unbuffered, so no copy of the password's bytes stays in a stdio buffer.
  std::setvbuf(file, nullptr, _IONBF, 0);
  struct stat st {};
  if (fstat(fileno(file), &st) != 0 || st.st_size < 0 || st.st_size > kMaxSampleFileSize) {
    std::fclose(file);
    m_status = kReadFailed;
    return -1;
  }
  const int32_t length = static_cast<int32_t>(st.st_size);
  // A buffer that already fits is reused; e.g. a capacity of 4096 and a 3000-byte file allocate
  // nothing.
  if (length > m_dataCapacity) {
    ReleaseData();
    m_data = new (std::nothrow) unsigned char[length];
    if (m_data == nullptr) {
      std::fclose(file);
      m_status = kReadFailed;
      return -1;
    }
    m_dataCapacity = length;
  }
  const size_t got = length > 0 ? std::fread(m_data, 1, static_cast<size_t>(length), file) : 0;
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    m_status = kReadFailed;
    return -1;
  }
  // Uses got rather than length, so a file that shrank after fstat is parsed only as far as it was
  // read.
  m_dataLength = static_cast<int32_t>(got);

  // Any nonzero low byte of the result counts as a decoded record.
  if ((QENExtractSignInfo(m_data, m_dataLength, m_record) & 0xFF) != 0) {
    m_status = kOk;
    return 0;
  }
  m_status = kParseFailed;
  return -1;
}

int CSignSampleFile::ChangePassword(const std::string& password) {
  if (m_status != kOk) return -1;
  // A zero byte would end the PIN early and store less than was typed.
  if (password.size() > kMaxPasswordBytes || password.find('\0') != std::string::npos) {
    return -1;
  }
  // The terminator goes in with the text; bytes behind it stay as they were.
  std::memcpy(m_record->PIN, password.c_str(), password.size() + 1);
  // The record already holds the new PIN, even if building or writing fails below.
  if (BuildSample() != 0) return -1;
  if (WriteSample() != 0) return -1;
  return 0;
}

int CSignSampleFile::BuildSample() {
  // length goes in as the buffer's capacity; on success it comes back as the encoded size.
  int length = m_dataCapacity;
  int result = m_encoder(m_record, m_data, &length);
  while (result == QEN_SIGN_BUFFER_TOO_SMALL) {
    ReleaseData();
    // Half again, and at least one byte, so a tiny buffer still grows.
    int64_t grown = int64_t{length} + (length / 2 > 0 ? length / 2 : 1);
    // E.g. a length of 12 MiB grows to 18 MiB, over the 16 MiB limit, so the loop stops with
    // result still too small and the status becomes kBuildFailed.
    if (grown > kMaxSampleFileSize) break;
    length = static_cast<int>(grown);
    m_data = new (std::nothrow) unsigned char[length];
    if (m_data == nullptr) break;
    m_dataCapacity = length;
    result = m_encoder(m_record, m_data, &length);
  }
  if (result != QEN_SIGN_OK) {
    m_status = kBuildFailed;
    return -1;
  }
  m_dataLength = length;
  return 0;
}

int CSignSampleFile::WriteSample() {
  if (!platform::ReplaceFileAtomically(m_path, m_data, static_cast<size_t>(m_dataLength))) {
    m_status = kWriteFailed;
    return -1;
  }
  return 0;
}
