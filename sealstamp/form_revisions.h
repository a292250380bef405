// The document's objects a new signature field changes: the page (or its
// /Annots array) gains the widget, the interactive form (or its /Fields
// array) gains the field and /SigFlags 3; a document without a form gets
// one, referred to from a revised catalog.
#ifndef SEALSTAMP_FORM_REVISIONS_H
#define SEALSTAMP_FORM_REVISIONS_H

#include <string>
#include <vector>

#include "pdf_document.h"

namespace sealstamp {

struct ObjectBody {
  ObjectId id;
  std::string body;
};

struct FormChanges {
  std::vector<ObjectBody> revised;  // objects of the document, same numbers
  std::vector<ObjectBody> added;    // a new form dictionary, when needed
};

// The changes for adding the widget |widget| (a reference); |new_form| is
// the number a new form dictionary takes. False when two changes would fall
// on one object (a document whose page, form and arrays share objects).
bool MakeFormChanges(const DocumentFacts& facts, const std::string& widget,
                     const ObjectId& new_form, FormChanges* changes);

}  // namespace sealstamp

#endif
