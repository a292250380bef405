/*
 * Builds one incremental update in memory. AddObject and AddStream append objects and record each
 * one's file offset, which is the base plus the bytes written so far. Finish then appends a
 * cross-reference section covering only those objects, either a classic table with a trailer or a
 * cross-reference stream, followed by startxref and %%EOF. Finish belongs after every object,
 * since the offsets and /Size come from the entries recorded up to then.
 */
#include "incremental_update.h"

#include <algorithm>
#include <cstdio>

namespace sealstamp {

namespace {

// A cross-reference stream's fields: type (1 byte), offset (as wide as the
// largest needs, 4 at least), generation (2 bytes).
constexpr int kTypeWidth = 1;
constexpr int kMinOffsetWidth = 4;
constexpr int kGenerationWidth = 2;
constexpr int kInUse = 1;

// Consecutive object numbers form one subsection: (first, count) pairs.
template <typename Entry>
std::vector<std::pair<int, int>> Runs(const std::vector<Entry>& sorted) {
  std::vector<std::pair<int, int>> runs;
  for (const Entry& entry : sorted) {
    if (!runs.empty() && runs.back().first + runs.back().second == entry.id.number) {
      ++runs.back().second;
    } else {
      runs.emplace_back(entry.id.number, 1);
    }
  }
  return runs;
}

// Writes the low |width| bytes of |value|, most significant first; for example, 0x1234 at width 4
// gives 00 00 12 34.
void AppendBigEndian(uint64_t value, int width, std::string* out) {
  for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
    out->push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

}  // namespace

IncrementalUpdate::IncrementalUpdate(int64_t document_size, bool separate) : base_(document_size) {
  // The newline is part of bytes_, so FileOffset counts it in every offset that follows.
  if (separate) bytes_ = "\n";
}

size_t IncrementalUpdate::AddObject(const ObjectId& id, const std::string& body) {
  // The offset is taken before the "N G obj" line is appended, because the cross-reference points
  // at that line.
  entries_.push_back(Entry{id, FileOffset()});
  bytes_ += std::to_string(id.number) + " " + std::to_string(id.generation) + " obj\n";
  const size_t at = bytes_.size();
  bytes_ += body;
  bytes_ += "\nendobj\n";
  return at;
}

void IncrementalUpdate::AddStream(const ObjectId& id, const std::string& entries,
                                  const std::string& data) {
  AddObject(id, "<< " + entries + "/Length " + std::to_string(data.size()) + " >>\nstream\n" +
                    data + "\nendstream");
}

std::string IncrementalUpdate::TrailerEntries(int size, const TrailerFacts& trailer) const {
  std::string text = "/Size " + std::to_string(size) + " /Root " + trailer.root;
  if (!trailer.info.empty()) text += " /Info " + trailer.info;
  if (!trailer.id.empty()) text += " /ID " + trailer.id;
  return text + " /Prev " + std::to_string(trailer.prev) + " ";
}

void IncrementalUpdate::Finish(bool as_stream, int stream_number, const TrailerFacts& trailer) {
  if (as_stream) {
    FinishStream(stream_number, trailer);
  } else {
    FinishTable(trailer);
  }
}

void IncrementalUpdate::FinishTable(const TrailerFacts& trailer) {
  std::vector<Entry> sorted = entries_;
  std::sort(sorted.begin(), sorted.end(),
            [](const Entry& a, const Entry& b) { return a.id.number < b.id.number; });
  // startxref must name the offset of the "xref" keyword itself.
  const int64_t start = FileOffset();
  bytes_ += "xref\n";
  size_t next = 0;
  for (const auto& [first, count] : Runs(sorted)) {
    bytes_ += std::to_string(first) + " " + std::to_string(count) + "\n";
    for (int i = 0; i < count; ++i, ++next) {
      char line[32];
      // Each entry comes out exactly 20 bytes: a 10-digit offset, a 5-digit generation, "n", then
      // CR LF.
      std::snprintf(line, sizeof(line), "%010lld %05d n\r\n",
                    static_cast<long long>(sorted[next].offset), sorted[next].id.generation);
      bytes_ += line;
    }
  }
  const int size = sorted.back().id.number + 1;
  bytes_ += "trailer\n<< " + TrailerEntries(size, trailer) + ">>\nstartxref\n" +
            std::to_string(start) + "\n%%EOF\n";
}

void IncrementalUpdate::FinishStream(int stream_number, const TrailerFacts& trailer) {
  const int64_t start = FileOffset();
  // The stream lists its own offset, so its entry joins before sorting, before the runs and before
  // /Size.
  entries_.push_back(Entry{ObjectId{stream_number, 0}, start});
  std::vector<Entry> sorted = entries_;
  std::sort(sorted.begin(), sorted.end(),
            [](const Entry& a, const Entry& b) { return a.id.number < b.id.number; });
  // The stream starts after every other object, so start is the largest offset and sets the width.
  // An offset of 5,000,000,000 needs 5 bytes; anything below 2^32 keeps 4.
  int offset_width = kMinOffsetWidth;
  while (offset_width < 8 && (static_cast<uint64_t>(start) >> (offset_width * 8)) != 0)
    ++offset_width;
  std::string data;
  for (const Entry& entry : sorted) {
    AppendBigEndian(kInUse, kTypeWidth, &data);
    AppendBigEndian(static_cast<uint64_t>(entry.offset), offset_width, &data);
    AppendBigEndian(static_cast<uint64_t>(entry.id.generation), kGenerationWidth, &data);
  }
  std::string index;
  for (const auto& [first, count] : Runs(sorted)) {
    index += std::to_string(first) + " " + std::to_string(count) + " ";
  }
  const int size = sorted.back().id.number + 1;
  // Written without AddObject: its entry is in the table already.
  entries_.pop_back();
  // The trailer entries go straight into the stream dictionary. There is no /Filter, so the data
  // stays uncompressed, and the generation is 0.
  bytes_ += std::to_string(stream_number) + " 0 obj\n<< /Type /XRef " +
            TrailerEntries(size, trailer) + "/W [" + std::to_string(kTypeWidth) + " " +
            std::to_string(offset_width) + " " + std::to_string(kGenerationWidth) + "] /Index [" +
            index + "] /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
            "\nendstream\nendobj\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
}

}  // namespace sealstamp
