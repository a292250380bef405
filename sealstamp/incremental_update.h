// Lays out the bytes of one incremental update: objects one after another,
// then a cross-reference section in the document's own style that points
// back to the previous one.
#ifndef SEALSTAMP_INCREMENTAL_UPDATE_H
#define SEALSTAMP_INCREMENTAL_UPDATE_H

#include <cstdint>
#include <string>
#include <vector>

#include "pdf_document.h"

namespace sealstamp {

struct TrailerFacts {
  int64_t prev = 0;  // the previous section's offset
  std::string root;  // PDF text of /Root, /Info, /ID; empty ones left out
  std::string info;
  std::string id;
};

class IncrementalUpdate {
 public:
  // |document_size| is where the update starts in the file; |separate|
  // puts an end of line first, for a document whose last line has none.
  IncrementalUpdate(int64_t document_size, bool separate);

  // Appends "N G obj\n|body|\nendobj\n"; returns the offset of |body|
  // within the update.
  size_t AddObject(const ObjectId& id, const std::string& body);
  // Appends a stream object with |entries| (its dictionary but /Length)
  // and |data|.
  void AddStream(const ObjectId& id, const std::string& entries, const std::string& data);

  // Appends the cross-reference section and the trailer. A stream section
  // takes the object number |stream_number|, the highest of the update;
  // a table ignores it. /Size is one above the highest number written.
  void Finish(bool as_stream, int stream_number, const TrailerFacts& trailer);

  std::string& bytes() { return bytes_; }

 private:
  struct Entry {
    ObjectId id;
    int64_t offset;
  };
  int64_t FileOffset() const { return base_ + static_cast<int64_t>(bytes_.size()); }
  std::string TrailerEntries(int size, const TrailerFacts& trailer) const;
  void FinishTable(const TrailerFacts& trailer);
  void FinishStream(int stream_number, const TrailerFacts& trailer);

  int64_t base_;
  std::string bytes_;
  std::vector<Entry> entries_;
};

}  // namespace sealstamp

#endif
