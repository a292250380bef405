/*
 * Holds one sample in memory. Open wipes the record and the buffer, then ReadSample reads the
 * whole file into m_data, reallocating only when the buffer is too small, and decodes it into
 * m_record. ChangePassword writes the PIN into the record. BuildSample then re-encodes the record
 * into m_data, growing the buffer while the library reports it too small, and WriteSample replaces
 * the file. Each failing step sets m_status, while success leaves it at kOk; ChangePassword does
 * nothing unless the status is kOk.
 */
#include "sign_sample_file.h"

#include <QFile>

#include <cstring>
#include <new>
#include <string>

#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "platform/secure_zero.h"

namespace {

// The texts as the user reads them, by status.
QString StatusText(int32_t status) {
  // kOk and any unlisted value give an empty text.
  switch (status) {
    case kNotLoaded:
      return QStringLiteral("没有输入签名样本！");
    case kReadFailed:
      return QStringLiteral("读取签名样本文件失败！");
    case kParseFailed:
      return QStringLiteral("解析签名样本文件失败！");
    case kBuildFailed:
      return QStringLiteral("生成签名样本失败！");
    case kWriteFailed:
      return QStringLiteral("写签名样本失败！");
  }
  return QString();
}

}  // namespace

QByteArray PasswordToNarrow(const QString& password, bool* too_long) {
  const QByteArray utf8 = password.toUtf8();
  std::string narrow = platform::Utf8ToNarrow(std::string_view(utf8.constData(), utf8.size()));
  // A zero byte would end the PIN early; it cannot come from typed text.
  narrow.resize(std::strlen(narrow.c_str()));
  // A narrow form one byte longer than kMaxPasswordBytes returns an empty array and sets *too_long
  // to true.
  const bool over = narrow.size() > static_cast<size_t>(kMaxPasswordBytes);
  if (too_long) *too_long = over;
  QByteArray result = over ? QByteArray() : QByteArray(narrow.data(), narrow.size());
  // The temporary string is wiped here; the returned array is the caller's to wipe, as
  // ChangePassword does.
  platform::SecureZero(narrow.data(), narrow.size());
  return result;
}

// m_record is allocated once and kept for the object's whole life; Open zeroes it in place.
CSignSampleFile::CSignSampleFile() : m_record(new SignInfoRecord) {}

CSignSampleFile::~CSignSampleFile() {
  ReleaseData();
  platform::SecureZero(m_record, sizeof *m_record);
  delete m_record;
}

// Wipes the whole capacity, not just m_dataLength, because a reused buffer can still hold older,
// longer content behind the current length.
void CSignSampleFile::ReleaseData() {
  if (m_data) platform::SecureZero(m_data, static_cast<size_t>(m_dataCapacity));
  delete[] m_data;
  m_data = nullptr;
  m_dataCapacity = 0;
  m_dataLength = 0;
}

QString CSignSampleFile::GetErrorText() const { return StatusText(m_status); }

// Zeroes the buffer without freeing it, so that ReadSample can reuse it.
int CSignSampleFile::Open(const QString& path) {
  std::memset(m_record, 0, sizeof *m_record);
  if (m_data) std::memset(m_data, 0, static_cast<size_t>(m_dataCapacity));
  m_path.clear();
  m_dataLength = 0;
  m_status = kNotLoaded;
  m_path = path;
  return ReadSample();
}

int CSignSampleFile::ReadSample() {
  QFile file(m_path);
  if (!file.open(QIODevice::ReadOnly)) {
    m_status = kReadFailed;
    return -1;
  }
  const qint64 size = file.size();
  // Sizes above kMaxSampleFileSize are refused before the cast to int32_t, so the cast cannot
  // overflow.
  if (size < 0 || size > kMaxSampleFileSize) {
    m_status = kReadFailed;
    return -1;
  }
  const int32_t length = static_cast<int32_t>(size);
  // Reallocates only for a file larger than the current capacity; a smaller file reuses the
  // buffer, whose tail Open has zeroed.
  if (length > m_dataCapacity) {
    ReleaseData();
    m_data = new (std::nothrow) unsigned char[length];
    if (m_data == nullptr) {
      m_status = kReadFailed;
      return -1;
    }
    m_dataCapacity = length;
  }
  // An empty file reads nothing and still goes to the parser with length 0; a short read is taken
  // at the length actually read.
  qint64 got = length > 0 ? file.read(reinterpret_cast<char*>(m_data), length) : 0;
  if (got < 0) {
    m_status = kReadFailed;
    return -1;
  }
  m_dataLength = static_cast<int32_t>(got);
  file.close();

  // Only the low byte of the result is tested, and a nonzero value counts as a successful decode.
  if ((QENExtractSignInfo(m_data, m_dataLength, m_record) & 0xFF) != 0) {
    m_status = kOk;
    return 0;
  }
  m_status = kParseFailed;
  return -1;
}

int CSignSampleFile::ChangePassword(const QString& password) {
  if (m_status != kOk) return -1;
  bool too_long = false;
  QByteArray narrow = PasswordToNarrow(password, &too_long);
  if (too_long) return -1;
  // The terminator goes in with the text; bytes behind it stay as they were.
  std::memcpy(m_record->PIN, narrow.constData(), static_cast<size_t>(narrow.size()) + 1);
  platform::SecureZero(narrow.data(), static_cast<size_t>(narrow.size()));
  if (BuildSample() != 0) return -1;
  if (WriteSample() != 0) return -1;
  return 0;
}

int CSignSampleFile::BuildSample() {
  // Starts from the current capacity. Each retry grows length, as it stands after the call, by
  // half: 10 becomes 15, and 1 or 0 becomes length + 1, because length / 2 is 0 there.
  int length = m_dataCapacity;
  int result = QENCreateSIGN(m_record, m_data, &length);
  while (result == QEN_SIGN_BUFFER_TOO_SMALL) {
    ReleaseData();
    // Half again, and at least one byte, so a tiny buffer still grows.
    int64_t grown = int64_t{length} + (length / 2 > 0 ? length / 2 : 1);
    // Past the cap, or when allocation fails, the loop stops with the too-small result, which
    // becomes kBuildFailed; the buffer has already been released by then.
    if (grown > kMaxSampleFileSize) break;
    length = static_cast<int>(grown);
    m_data = new (std::nothrow) unsigned char[length];
    if (m_data == nullptr) break;
    m_dataCapacity = length;
    result = QENCreateSIGN(m_record, m_data, &length);
  }
  if (result != QEN_SIGN_OK) {
    m_status = kBuildFailed;
    return -1;
  }
  m_dataLength = length;
  return 0;
}

int CSignSampleFile::WriteSample() {
  // A path that encodes to nothing is refused as a write failure.
  const QByteArray path = QFile::encodeName(m_path);
  if (path.isEmpty() ||
      !platform::ReplaceFileAtomically(std::string(path.constData(), path.size()), m_data,
                                       static_cast<size_t>(m_dataLength))) {
    m_status = kWriteFailed;
    return -1;
  }
  return 0;
}
