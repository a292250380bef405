// What the update needs to know of the document, read with qpdf and
// handed on as plain values: the page to stamp, the objects to revise
// (their entries as PDF text, for writing them again with one change) and
// the trailer's references. qpdf stays inside this part, and so do its
// exceptions.
#ifndef SEALSTAMP_PDF_DOCUMENT_H
#define SEALSTAMP_PDF_DOCUMENT_H

#include <set>
#include <string>
#include <string_view>

#include "page_geometry.h"

namespace sealstamp {

struct ObjectId {
  int number = 0;
  int generation = 0;
  std::string Reference() const;  // "N G R"
};

// An array held by an object of its own, or inline in a dictionary.
struct ArrayPlace {
  bool indirect = false;
  ObjectId object;    // when |indirect|
  std::string items;  // the items as PDF text, separated by spaces
};

struct DocumentFacts {
  // The first object number free for new objects: above every number the
  // document uses and at least its /Size.
  int next_number = 0;
  // The trailer's /Root, /Info and /ID as PDF text (the last two empty
  // when the trailer has none).
  std::string root;
  std::string info;
  std::string id;

  ObjectId page;
  std::string page_entries;  // the page's entries but /Annots
  ArrayPlace annots;         // inline: a new /Annots of the page
  Rect visible;              // crop box within media box, page coordinates
  int rotation = 0;          // 0, 90, 180 or 270

  // Where the interactive form dictionary lives.
  enum class FormPlace { kNone, kInCatalog, kOwnObject };
  FormPlace form_place = FormPlace::kNone;
  ObjectId catalog;
  std::string catalog_entries;  // the catalog's entries but /AcroForm
  ObjectId form;                // when kOwnObject
  std::string form_entries;     // the form's entries but /Fields and /SigFlags
  long long sig_flags = 0;
  ArrayPlace fields;

  std::set<std::string> field_names;  // full names, UTF-8
};

// Reads |document| and the facts for stamping page |page_number| (1-based).
// Returns SEALSTAMP_OK, SEALSTAMP_ERR_DAMAGED, SEALSTAMP_ERR_ENCRYPTED or
// SEALSTAMP_ERR_PAGE. |document| must outlive nothing: all results are
// copies.
int ReadDocument(std::string_view document, int page_number, DocumentFacts* facts);

}  // namespace sealstamp

#endif
