#include "pdf_document.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <climits>
#include <map>
#include <new>
#include <vector>

#include "sealstamp.h"

namespace sealstamp {

namespace {

// Deeper page trees and field trees than this are taken as damage (or a
// cycle qpdf has not caught).
constexpr int kMaxTreeDepth = 64;
// Room left below INT_MAX for the objects an update adds.
constexpr int kNumbersNeeded = 16;

using Handle = QPDFObjectHandle;
using XrefTable = std::map<QPDFObjGen, QPDFXRefEntry>;

// Signals damage found while reading, carried out to the one catch.
struct Damaged {};

ObjectId IdOf(const Handle& object) {
  return ObjectId{object.getObjectID(), object.getGeneration()};
}

// The object must be one the document's cross-reference lists as in use
// (qpdf may make objects of its own while repairing a page tree, and those
// have no place in the file to revise).
ObjectId StoredId(const Handle& object, const XrefTable& xref) {
  const auto entry = xref.find(object.getObjGen());
  if (!object.isIndirect() || entry == xref.end() ||
      (entry->second.getType() != 1 && entry->second.getType() != 2)) {
    throw Damaged{};
  }
  return IdOf(object);
}

// A dictionary's entries as PDF text, but those named in |left_out|.
std::string Entries(Handle dictionary, std::initializer_list<const char*> left_out) {
  std::string text;
  for (const std::string& key : dictionary.getKeys()) {
    bool skip = false;
    for (const char* name : left_out) skip = skip || key == name;
    if (skip) continue;
    Handle value = dictionary.getKey(key);
    if (value.isNull() && !value.isIndirect()) continue;
    text += Handle::newName(key).unparse();
    text += ' ';
    text += value.unparse();
    text += ' ';
  }
  return text;
}

std::string Items(Handle array) {
  std::string text;
  for (Handle& item : array.getArrayAsVector()) {
    text += item.unparse();
    text += ' ';
  }
  return text;
}

// An array under |key| of |holder|: its own object when it is an indirect
// array, else inline (its items, none when it is missing or not an array).
ArrayPlace PlaceOfArray(Handle holder, const char* key, const XrefTable& xref) {
  ArrayPlace place;
  Handle value = holder.getKey(key);
  if (value.isIndirect() && value.isArray()) {
    place.indirect = true;
    place.object = StoredId(value, xref);
  }
  if (value.isArray()) place.items = Items(value);
  return place;
}

bool ReadRect(Handle value, Rect* rect) {
  if (!value.isArray() || value.getArrayNItems() != 4) return false;
  double n[4];
  for (int i = 0; i < 4; ++i) {
    Handle item = value.getArrayItem(i);
    if (!item.isNumber()) return false;
    n[i] = item.getNumericValue();
  }
  *rect = NormalizedRect(n[0], n[1], n[2], n[3]);
  return true;
}

// |key| of the page or, when missing there, of the nearest ancestor that
// has it.
Handle Inherited(Handle page, const char* key) {
  Handle node = page;
  for (int depth = 0; depth < kMaxTreeDepth && node.isDictionary(); ++depth) {
    if (node.hasKey(key)) return node.getKey(key);
    node = node.getKey("/Parent");
  }
  return Handle::newNull();
}

void ReadGeometry(Handle page, DocumentFacts* facts) {
  Rect media;
  if (!ReadRect(Inherited(page, "/MediaBox"), &media)) throw Damaged{};
  Rect crop;
  facts->visible = ReadRect(Inherited(page, "/CropBox"), &crop) ? Intersection(crop, media) : media;
  Handle rotate = Inherited(page, "/Rotate");
  facts->rotation = rotate.isInteger() ? NormalizedRotation(rotate.getIntValue()) : 0;
}

// Collects full field names ("parent.child"); a field without /T adds no
// part of its own.
void CollectFieldNames(Handle fields, const std::string& prefix, int depth,
                       std::set<QPDFObjGen>* seen, std::set<std::string>* names) {
  if (!fields.isArray() || depth > kMaxTreeDepth) return;
  for (Handle& field : fields.getArrayAsVector()) {
    if (!field.isDictionary()) continue;
    if (field.isIndirect() && !seen->insert(field.getObjGen()).second) continue;
    std::string name = prefix;
    Handle partial = field.getKey("/T");
    if (partial.isString()) {
      name = prefix.empty() ? partial.getUTF8Value() : prefix + "." + partial.getUTF8Value();
      names->insert(name);
    }
    CollectFieldNames(field.getKey("/Kids"), name, depth + 1, seen, names);
  }
}

void ReadForm(Handle catalog, const XrefTable& xref, DocumentFacts* facts) {
  Handle form = catalog.getKey("/AcroForm");
  if (form.isDictionary() && form.isIndirect()) {
    facts->form_place = DocumentFacts::FormPlace::kOwnObject;
    facts->form = StoredId(form, xref);
  } else if (form.isDictionary()) {
    facts->form_place = DocumentFacts::FormPlace::kInCatalog;
  } else {
    facts->form_place = DocumentFacts::FormPlace::kNone;
    return;
  }
  facts->form_entries = Entries(form, {"/Fields", "/SigFlags"});
  Handle flags = form.getKey("/SigFlags");
  facts->sig_flags = flags.isInteger() ? flags.getIntValue() : 0;
  facts->fields = PlaceOfArray(form, "/Fields", xref);
  std::set<QPDFObjGen> seen;
  CollectFieldNames(form.getKey("/Fields"), std::string(), 0, &seen, &facts->field_names);
}

int NextNumber(Handle trailer, const XrefTable& xref) {
  long long next = 1;
  Handle size = trailer.getKey("/Size");
  if (size.isInteger()) next = size.getIntValue();
  if (!xref.empty()) next = std::max<long long>(next, xref.rbegin()->first.getObj() + 1LL);
  if (next < 1 || next > INT_MAX - kNumbersNeeded) throw Damaged{};
  return static_cast<int>(next);
}

int ReadFacts(QPDF& pdf, int page_number, DocumentFacts* facts) {
  const XrefTable xref = pdf.getXRefTable();
  Handle trailer = pdf.getTrailer();
  facts->next_number = NextNumber(trailer, xref);
  Handle root = trailer.getKey("/Root");
  if (!root.isDictionary()) throw Damaged{};
  facts->catalog = StoredId(root, xref);
  facts->root = facts->catalog.Reference();
  if (trailer.hasKey("/Info")) facts->info = trailer.getKey("/Info").unparse();
  if (trailer.hasKey("/ID")) facts->id = trailer.getKey("/ID").unparse();

  const std::vector<Handle>& pages = pdf.getAllPages();
  if (page_number < 1 || static_cast<size_t>(page_number) > pages.size()) {
    return SEALSTAMP_ERR_PAGE;
  }
  Handle page = pages[page_number - 1];
  if (!page.isDictionary()) throw Damaged{};
  facts->page = StoredId(page, xref);
  facts->page_entries = Entries(page, {"/Annots"});
  facts->annots = PlaceOfArray(page, "/Annots", xref);
  ReadGeometry(page, facts);

  ReadForm(root, xref, facts);
  facts->catalog_entries = Entries(root, {"/AcroForm"});
  return SEALSTAMP_OK;
}

}  // namespace

std::string ObjectId::Reference() const {
  return std::to_string(number) + " " + std::to_string(generation) + " R";
}

int ReadDocument(std::string_view document, int page_number, DocumentFacts* facts) {
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // The update points back to the document's last cross-reference
    // section, so that section must be sound as it stands: a document that
    // only a rebuilt cross-reference opens is not stamped.
    pdf.setAttemptRecovery(false);
    pdf.processMemoryFile("input", document.data(), document.size());
    if (pdf.isEncrypted()) return SEALSTAMP_ERR_ENCRYPTED;
    return ReadFacts(pdf, page_number, facts);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const QPDFExc& e) {
    return e.getErrorCode() == qpdf_e_password ? SEALSTAMP_ERR_ENCRYPTED : SEALSTAMP_ERR_DAMAGED;
  } catch (...) {
    return SEALSTAMP_ERR_DAMAGED;
  }
}

}  // namespace sealstamp
