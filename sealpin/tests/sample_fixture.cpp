/*
 * Builds signature samples for the tests by filling a zeroed SignInfoRecord and passing it to
 * QENCreateSIGN, and reads them back through QENExtractSignInfo into a fresh zeroed record. Files
 * are read whole into bytes and written with truncation. A file that cannot be opened for reading
 * gives empty bytes, and one that cannot be opened for writing throws.
 */
#include "sample_fixture.h"

#include <QFile>

#include <cstring>
#include <stdexcept>

namespace fixture {

std::unique_ptr<SignInfoRecord> MakeRecord(const std::string& name, const std::string& pin,
                                           const Bytes& image) {
  auto record = std::make_unique<SignInfoRecord>();
  // Zeroing first means each strncpy, limited to the field size minus one, always leaves a
  // terminating zero.
  std::memset(record.get(), 0, sizeof *record);
  std::strncpy(record->UserName, name.c_str(), SEALCORE_NAME_SIZE - 1);
  std::strncpy(record->PIN, pin.c_str(), SEALCORE_PIN_SIZE - 1);
  std::memcpy(record->Image, image.data(), image.size());
  record->ImageLength = static_cast<int32_t>(image.size());
  for (int i = 0; i < 300; ++i) record->Cert[i] = static_cast<uint8_t>(i * 7 + 3);
  record->CertLength = 300;
  record->CertType = 2;
  record->ImageWidth = 40;
  record->ImageHeight = 30;
  return record;
}

Bytes EncodeSample(const SignInfoRecord& record) {
  // The encoder starts with 64 KiB and is given that size in length; on success the buffer is cut
  // to the length it leaves there.
  Bytes out(64 * 1024);
  int length = static_cast<int>(out.size());
  if (QENCreateSIGN(&record, out.data(), &length) != 0) throw std::runtime_error("QENCreateSIGN");
  out.resize(static_cast<size_t>(length));
  return out;
}

std::unique_ptr<SignInfoRecord> DecodeSample(const Bytes& sample) {
  auto record = std::make_unique<SignInfoRecord>();
  std::memset(record.get(), 0, sizeof *record);
  if (QENExtractSignInfo(sample.data(), static_cast<int>(sample.size()), record.get()) != 1) {
    return nullptr;
  }
  return record;
}

Bytes ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = file.readAll();
  return Bytes(all.begin(), all.end());
}

void WriteFile(const QString& path, const Bytes& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("write");
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

}  // namespace fixture
