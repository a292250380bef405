/*
 * Reads a zip archive independently of the zip code, to check what that code wrote. ReadZip loads
 * the whole file, finds the end record by scanning back from the end, and walks the central
 * directory. For each record it checks that the local header agrees, then decodes stored or
 * deflated data against the recorded size and CRC. EntriesLines turns the result into one line per
 * entry, optionally compared with a source file's time and bytes. Reader returns zero for fields
 * past the end, so damaged input fails a check instead of reading out of bounds.
 */
#include "zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace archive_test {
namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralRecord = 0x02014b50;
constexpr uint32_t kEndRecord = 0x06054b50;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralRecordSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxCommentSize = 0xFFFF;

// Little-endian fields of |bytes| at |at|; zero past the end.
struct Reader {
  const std::string& bytes;
  // Written as size <= bytes.size() - at rather than at + size <= bytes.size(), so a huge size
  // cannot wrap around and pass.
  bool Has(size_t at, size_t size) const { return at <= bytes.size() && size <= bytes.size() - at; }
  uint32_t U16(size_t at) const {
    if (!Has(at, 2)) return 0;
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
  }
  uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
};

// The DOS date and time words as year, month, day, hour, minute, second.
std::vector<int> DosFields(uint32_t date, uint32_t time) {
  // Year takes 7 bits from 1980, month 4, day 5; time keeps seconds in 2-second steps. For
  // example, date 21199 gives 2021, 6, 15. Out-of-range fields such as month 13 pass through
  // unchecked.
  return {static_cast<int>(1980 + (date >> 9)), static_cast<int>(date >> 5 & 15),
          static_cast<int>(date & 31),          static_cast<int>(time >> 11),
          static_cast<int>(time >> 5 & 63),     static_cast<int>((time & 31) * 2)};
}

// Raw deflate (no zlib header) of |in| into exactly |size| bytes.
bool Inflate(const std::string& in, size_t size, std::string* out) {
  out->assign(size, '\0');
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = reinterpret_cast<Bytef*>(out->data());
  stream.avail_out = static_cast<uInt>(out->size());
  const int rc = inflate(&stream, Z_FINISH);
  // Z_STREAM_END with no room left means the stream decoded to exactly |size| bytes; shorter
  // output leaves avail_out above zero, and longer output never reaches the stream end.
  const bool whole = rc == Z_STREAM_END && stream.avail_out == 0;
  inflateEnd(&stream);
  return whole;
}

void ReadEntryData(const Reader& r, size_t local, uint32_t compressed, uint32_t size, uint32_t crc,
                   ZipEntry* entry) {
  // The signature check alone is not enough: a header starting near the end of the file could
  // still be cut short.
  if (r.U32(local) != kLocalHeader || !r.Has(local, kLocalHeaderSize)) return;
  const size_t name_length = r.U16(local + 26);
  const size_t extra_length = r.U16(local + 28);
  const size_t data_at = local + kLocalHeaderSize + name_length + extra_length;
  // The local header must repeat the central record's name and method; on a mismatch the data is
  // left unread.
  if (!r.Has(data_at, compressed) ||
      r.bytes.compare(local + kLocalHeaderSize, name_length, entry->name) != 0 ||
      static_cast<int>(r.U16(local + 8)) != entry->method) {
    return;
  }
  const std::string raw = r.bytes.substr(data_at, compressed);
  bool read = false;
  if (entry->method == 0) {
    entry->data = raw;
    // A stored entry counts as read only if its compressed and stored sizes agree.
    read = raw.size() == size;
  } else if (entry->method == 8) {
    read = Inflate(raw, size, &entry->data);
  }
  // Methods other than 0 and 8 leave read false, so sound is false and data stays empty.
  entry->sound = read && crc32(0, reinterpret_cast<const Bytef*>(entry->data.data()),
                               static_cast<uInt>(entry->data.size())) == crc;
}

std::string DateText(const std::vector<int>& fields) {
  std::string text = "(";
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? ", " : "") + std::to_string(fields[i]);
  return text + ")";
}

}  // namespace

bool ReadZip(const std::string& path, ZipArchive* archive, std::string* why) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  const std::string bytes = content.str();
  if (!file) {
    *why = "cannot read " + path;
    return false;
  }
  const Reader r{bytes};
  // The end record is the last one whose comment reaches the end of the file.
  size_t end = std::string::npos;
  if (bytes.size() >= kEndRecordSize) {
    const size_t lowest = bytes.size() - kEndRecordSize > kMaxCommentSize
                              ? bytes.size() - kEndRecordSize - kMaxCommentSize
                              : 0;
    // Scans from the last possible start downward, so the latest match wins. The record must end
    // exactly at the file's end after its comment, so a signature inside a comment is not taken.
    for (size_t at = bytes.size() - kEndRecordSize + 1; at-- > lowest;) {
      if (r.U32(at) == kEndRecord && at + kEndRecordSize + r.U16(at + 20) == bytes.size()) {
        end = at;
        break;
      }
    }
  }
  if (end == std::string::npos) {
    *why = path + ": no end record";
    return false;
  }
  archive->comment = bytes.substr(end + kEndRecordSize, r.U16(end + 20));
  archive->entries.clear();
  const size_t count = r.U16(end + 10);
  // The directory ends where the end record begins; an archive behind a
  // prefix (a self-extractor's stub) has every offset short by the prefix.
  const size_t directory_size = r.U32(end + 12);
  // Guards the subtraction below from wrapping.
  if (directory_size > end) {
    *why = path + ": the central directory is larger than what precedes the end record";
    return false;
  }
  // The directory really starts at end - directory_size; the stated start is subtracted to get the
  // prefix. For example, with a 40-byte stub, a stated start of 1000 and a real one of 1040 give a
  // prefix of 40. The min keeps the prefix from going negative.
  const size_t prefix =
      end - directory_size - std::min<size_t>(r.U32(end + 16), end - directory_size);
  size_t at = end - directory_size;
  for (size_t i = 0; i < count; ++i) {
    if (r.U32(at) != kCentralRecord || !r.Has(at, kCentralRecordSize)) {
      *why = path + ": central record " + std::to_string(i) + " is damaged";
      return false;
    }
    ZipEntry entry;
    entry.version_needed = static_cast<int>(r.U16(at + 6));
    entry.flags = static_cast<int>(r.U16(at + 8));
    entry.method = static_cast<int>(r.U16(at + 10));
    entry.date_time = DosFields(r.U16(at + 14), r.U16(at + 12));
    const uint32_t crc = r.U32(at + 16);
    const uint32_t compressed = r.U32(at + 20);
    const uint32_t size = r.U32(at + 24);
    const size_t name_length = r.U16(at + 28);
    entry.extra_length = r.U16(at + 30);
    const size_t comment_length = r.U16(at + 32);
    if (!r.Has(at + kCentralRecordSize, name_length)) {
      *why = path + ": central record " + std::to_string(i) + " is cut short";
      return false;
    }
    entry.name = bytes.substr(at + kCentralRecordSize, name_length);
    ReadEntryData(r, prefix + r.U32(at + 42), compressed, size, crc, &entry);
    archive->entries.push_back(std::move(entry));
    // Reads extra_length from the stored entry, because entry was moved into the vector.
    at += kCentralRecordSize + name_length + archive->entries.back().extra_length + comment_length;
  }
  return true;
}

std::string EntriesLines(const ZipArchive& archive, bool with_source,
                         const std::vector<int>& source_time, const std::string& source_bytes) {
  std::string lines;
  if (!archive.comment.empty()) lines += "comment b'" + archive.comment + "'\n";
  for (const ZipEntry& e : archive.entries) {
    lines += e.name + " " + std::to_string(e.method) + " " + std::to_string(e.version_needed) +
             " " + std::to_string(e.flags) + " " + std::to_string(e.extra_length);
    if (with_source) {
      std::vector<int> want = source_time;
      // DOS times keep only even seconds, so the source's seconds are rounded down, for example 59
      // to 58.
      if (want.size() == 6) want[5] = want[5] / 2 * 2;
      lines += e.date_time == want ? " date ok"
                                   : " date " + DateText(e.date_time) + " != " + DateText(want);
      lines += e.sound && e.data == source_bytes ? " data ok" : " data differs";
    }
    lines += "\n";
  }
  return lines;
}

}  // namespace archive_test
