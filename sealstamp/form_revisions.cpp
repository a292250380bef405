/*
 * Builds the new bodies of the objects a signature widget touches, as text, from the entries
 * DocumentFacts already extracted. The widget reference is appended to the annotations and fields
 * arrays, either in their own objects or inline in the page and form dictionaries. The form
 * dictionary is rewritten where it lives, or created under new_form. Revised bodies keep their
 * object numbers and are checked to be pairwise distinct.
 */
#include "form_revisions.h"

#include <set>
#include <utility>

namespace sealstamp {

namespace {

// SignaturesExist (1) and AppendOnly (2): readers then keep later changes
// to incremental updates, so the signature stays valid.
constexpr long long kSigFlags = 3;

// No separator is added between the existing items and the new reference. With items "5 0 R " and
// widget "9 0 R", the result is "[5 0 R 9 0 R]".
std::string ArrayWith(const ArrayPlace& place, const std::string& item) {
  return "[" + place.items + item + "]";
}

}  // namespace

bool MakeFormChanges(const DocumentFacts& facts, const std::string& widget,
                     const ObjectId& new_form, FormChanges* changes) {
  // An indirect /Annots array is revised on its own. Otherwise the page dictionary is rebuilt from
  // its other entries with an inline /Annots.
  if (facts.annots.indirect) {
    changes->revised.push_back({facts.annots.object, ArrayWith(facts.annots, widget)});
  } else {
    changes->revised.push_back({facts.page, "<< " + facts.page_entries + "/Annots " +
                                                ArrayWith(facts.annots, widget) + " >>"});
  }

  std::string form = "<< " + facts.form_entries + "/Fields ";
  // /Fields follows the same rule: an indirect array keeps its reference in the form and gets its
  // own revision.
  if (facts.fields.indirect) {
    form += facts.fields.object.Reference();
    changes->revised.push_back({facts.fields.object, ArrayWith(facts.fields, widget)});
  } else {
    form += ArrayWith(facts.fields, widget);
  }
  // OR keeps any flags already set. A sig_flags of 0 or 1 both become 3, and 4 becomes 7.
  form += " /SigFlags " + std::to_string(facts.sig_flags | kSigFlags) + " >>";

  using Place = DocumentFacts::FormPlace;
  switch (facts.form_place) {
    case Place::kOwnObject:
      changes->revised.push_back({facts.form, form});
      break;
    case Place::kInCatalog:
      changes->revised.push_back(
          {facts.catalog, "<< " + facts.catalog_entries + "/AcroForm " + form + " >>"});
      break;
    // With no form, the form body is added as a new object and the catalog is revised to point at
    // it by reference.
    case Place::kNone:
      changes->added.push_back({new_form, form});
      changes->revised.push_back({facts.catalog, "<< " + facts.catalog_entries + "/AcroForm " +
                                                     new_form.Reference() + " >>"});
      break;
  }

  // Objects are keyed by number and generation. If one object was revised twice, one body would
  // overwrite the other, so the whole change set is refused. Added objects are not checked here.
  std::set<std::pair<int, int>> seen;
  for (const ObjectBody& object : changes->revised) {
    if (!seen.insert({object.id.number, object.id.generation}).second) return false;
  }
  return true;
}

}  // namespace sealstamp
