// What the update needs from the document's raw bytes rather than from the
// parser: where the header is, where the last cross-reference section
// starts (the /Prev of the new one) and which kind it is.
#ifndef SEALSTAMP_PDF_TAIL_H
#define SEALSTAMP_PDF_TAIL_H

#include <cstdint>
#include <string_view>

namespace sealstamp {

// The offset of "%PDF-" within the first 1024 bytes, or -1.
int64_t FindHeader(std::string_view document);

struct LastSection {
  int64_t offset = 0;      // the last "startxref" value
  bool is_stream = false;  // a cross-reference stream, else a table
};

// Reads the last "startxref" of the final 1024 bytes and looks at what it
// points to: "xref" (a table) or "N G obj" (a stream). False when there is
// no such keyword, the number is missing or beyond the end, or the offset
// points to neither.
bool FindLastSection(std::string_view document, LastSection* section);

}  // namespace sealstamp

#endif
