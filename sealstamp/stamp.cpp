/*
 * Stamps a visible signature seal onto one page of a PDF as an incremental update and signs it
 * through the caller's callback. Stamp validates the arguments, examines the input, maps the
 * placement to a page box, then decodes the image and certificates and sizes the signature room.
 * It next stages the output and builds the update with a zeroed /Contents. After filling
 * /ByteRange it hashes everything but the /Contents gap, signs, embeds the CMS as hex, and writes
 * the input followed by the update. Every failure returns its own code before Commit is reached.
 */
#include "stamp.h"

#include <openssl/evp.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "cms_signed_data.h"
#include "form_revisions.h"
#include "image_streams.h"
#include "incremental_update.h"
#include "input_file.h"
#include "pdf_document.h"
#include "pdf_syntax.h"
#include "pdf_tail.h"
#include "platform/file_access.h"
#include "seal_image.h"
#include "seal_objects.h"
#include "signer_certificate.h"

namespace sealstamp {

namespace {

// 10 mm is 720 / 25.4, about 28.35 points.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr char kDefaultFieldPrefix[] = "Signature";
constexpr size_t kDigestSize = 32;
// The signature room the callback gets at least.
constexpr size_t kMinSignatureRoom = 2048;
// Reserved beyond the largest CMS the key can give: per certificate and
// once, see the public header.
constexpr size_t kSlackPerCertificate = 1024;
constexpr size_t kSlack = 4096;

bool ValidArguments(const StampRequest& r) {
  const SealstampPlacement* p = r.placement;
  const SealstampSigner* s = r.signer;
  if (r.in_path == nullptr || r.out_path == nullptr || p == nullptr || r.image == nullptr ||
      r.image_length < 1 || s == nullptr || s->certificate == nullptr ||
      s->certificate_length < 1 || s->sign == nullptr || s->chain_count < 0 ||
      (s->chain_count > 0 && (s->chain == nullptr || s->chain_lengths == nullptr)) ||
      (r.flags & ~SEALSTAMP_REPLACE_OUTPUT) != 0) {
    return false;
  }
  if (p->units != SEALSTAMP_UNITS_POINTS && p->units != SEALSTAMP_UNITS_MM) return false;
  for (const double v : {p->x, p->y, p->width, p->height}) {
    if (!std::isfinite(v)) return false;
  }
  if (!(p->width > 0) || !(p->height > 0)) return false;
  if (r.reason != nullptr && !IsUtf8(r.reason)) return false;
  if (r.field_name != nullptr) {
    const std::string name = r.field_name;
    // A period joins partial names into a full PDF field name, so a name containing one would not
    // name a single field.
    if (name.empty() || name.size() > SEALSTAMP_MAX_FIELD_NAME ||
        name.find('.') != std::string::npos || !IsUtf8(name)) {
      return false;
    }
  }
  return true;
}

// The field name asked for, or the first "SignatureN" the document lacks;
// empty when the name asked for is taken.
std::string FieldName(const char* asked, const DocumentFacts& facts) {
  // A requested name already in the document gives an empty string, which Stamp reports as
  // SEALSTAMP_ERR_ARGUMENTS. Otherwise Signature1, Signature2 and so on are tried until one is
  // absent.
  if (asked != nullptr) return facts.field_names.count(asked) != 0 ? std::string() : asked;
  for (size_t n = 1;; ++n) {
    std::string name = kDefaultFieldPrefix + std::to_string(n);
    if (facts.field_names.count(name) == 0) return name;
  }
}

// The signer's certificate first, then each further one once.
int ReadCertificates(const SealstampSigner& signer, SignerCertificate* certificate,
                     std::vector<std::string>* all) {
  if (!ReadSignerCertificate(signer.certificate, signer.certificate_length, certificate)) {
    return SEALSTAMP_ERR_CERTIFICATE;
  }
  all->push_back(certificate->der);
  for (int i = 0; i < signer.chain_count; ++i) {
    if (!IsOneCertificate(signer.chain[i], signer.chain_lengths[i]))
      return SEALSTAMP_ERR_CERTIFICATE;
    std::string der(reinterpret_cast<const char*>(signer.chain[i]),
                    static_cast<size_t>(signer.chain_lengths[i]));
    bool known = false;
    // Duplicates are found by exact DER bytes, and the signer's certificate is first in the list,
    // so a chain that repeats it adds nothing.
    for (const std::string& have : *all) known = known || have == der;
    if (!known) all->push_back(std::move(der));
  }
  return SEALSTAMP_OK;
}

// The /Contents space in bytes (see the public header), or 0 when even the
// CMS alone is over SEALSTAMP_MAX_CMS_SIZE.
size_t ReservedSize(const SignerCertificate& certificate, const std::vector<std::string>& all) {
  // The CMS is built once from placeholders of full length, a zero digest and a zero signature as
  // long as the key's longest, to measure its size.
  const std::string attributes = SignedAttributes(std::string(kDigestSize, '\0'), certificate);
  const size_t largest =
      SignedData(certificate, all, attributes, std::string(certificate.max_signature, '\0')).size();
  if (largest > SEALSTAMP_MAX_CMS_SIZE) return 0;
  // A 3000-byte CMS with two certificates reserves 3000 + 2048 + 4096 = 9144 bytes, capped at
  // SEALSTAMP_MAX_CMS_SIZE.
  const size_t generous = largest + kSlackPerCertificate * all.size() + kSlack;
  return std::min<size_t>(generous, SEALSTAMP_MAX_CMS_SIZE);
}

// SHA-256 of the document followed by the update, less the update's bytes
// [skip_from, skip_to).
bool DigestSigned(const std::string& document, const std::string& update, size_t skip_from,
                  size_t skip_to, std::string* digest) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr) return false;
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool ok =
      EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1 &&
      EVP_DigestUpdate(context, document.data(), document.size()) == 1 &&
      EVP_DigestUpdate(context, update.data(), skip_from) == 1 &&
      EVP_DigestUpdate(context, update.data() + skip_to, update.size() - skip_to) == 1 &&
      EVP_DigestFinal_ex(context, out, &length) == 1;
  EVP_MD_CTX_free(context);
  if (ok) digest->assign(reinterpret_cast<char*>(out), length);
  return ok;
}

// What the update holds apart from the document's own revised objects.
struct Seal {
  RgbaImage image;
  ImageStreams streams;
  Rect page_box;
  double shown_width = 0;
  double shown_height = 0;
};

// Builds the whole update, /Contents still zeros; |*signature| tells where
// the signature dictionary's fields lie within the update.
bool BuildUpdate(const LastSection& last, const DocumentFacts& facts, const Seal& seal,
                 const std::string& field_name, const std::string& reason, size_t reserved,
                 IncrementalUpdate* update, SignatureBody* signature, size_t* signature_at) {
  // New objects are numbered on from next_number in a fixed order. With 40 and a mask: image 40,
  // mask 41, appearance 42, signature 43, widget 44, form 45, cross-reference stream 46. Without a
  // mask, each from the appearance on is one lower.
  int next = facts.next_number;
  const ObjectId image{next++, 0};
  // An ObjectId left at number 0 marks that there is no soft mask; the image then gets no /SMask.
  const ObjectId mask = seal.streams.alpha.empty() ? ObjectId{} : ObjectId{next++, 0};
  const ObjectId appearance{next++, 0};
  const ObjectId signature_id{next++, 0};
  const ObjectId widget{next++, 0};
  const ObjectId new_form{next++, 0};
  FormChanges changes;
  // Stamp reports this failure as a damaged document.
  if (!MakeFormChanges(facts, widget.Reference(), new_form, &changes)) return false;
  const int xref_stream = next;

  for (const ObjectBody& object : changes.revised) update->AddObject(object.id, object.body);
  update->AddStream(image,
                    ImageEntries(seal.image.width, seal.image.height,
                                 mask.number != 0 ? mask.Reference() : std::string()),
                    seal.streams.rgb);
  if (mask.number != 0) {
    update->AddStream(mask, MaskEntries(seal.image.width, seal.image.height), seal.streams.alpha);
  }
  update->AddStream(
      appearance,
      AppearanceEntries(seal.shown_width, seal.shown_height, facts.rotation, image.Reference()),
      AppearanceContent(seal.shown_width, seal.shown_height, seal.image.width, seal.image.height));
  *signature = SignatureDictionary(reserved, DateString(std::time(nullptr)), reason);
  *signature_at = update->AddObject(signature_id, signature->text);
  update->AddObject(widget,
                    WidgetBody(seal.page_box, facts.page.Reference(), signature_id.Reference(),
                               appearance.Reference(), field_name));
  for (const ObjectBody& object : changes.added) update->AddObject(object.id, object.body);

  // The last section's offset becomes the new trailer's /Prev; /Root, /Info and /ID are carried
  // over.
  TrailerFacts trailer{last.offset, facts.root, facts.info, facts.id};
  update->Finish(last.is_stream, xref_stream, trailer);
  return true;
}

// Asks the callback for the signature over |attributes| and checks it.
int Sign(const SealstampSigner& signer, const SignerCertificate& certificate,
         const std::string& attributes, std::string* signature, int* signer_result) {
  // The callback gets at least 2048 bytes even when the key's signatures are shorter. length goes
  // in as the room's size and comes back as the signature's.
  std::string room(std::max(kMinSignatureRoom, certificate.max_signature), '\0');
  int length = static_cast<int>(room.size());
  const int rc = signer.sign(
      signer.context, reinterpret_cast<const unsigned char*>(attributes.data()),
      static_cast<int>(attributes.size()), reinterpret_cast<unsigned char*>(&room[0]), &length);
  if (rc != 0) {
    // The callback's own non-zero code reaches the caller through signer_result.
    if (signer_result != nullptr) *signer_result = rc;
    return SEALSTAMP_ERR_SIGNER;
  }
  if (length < 1 || static_cast<size_t>(length) > room.size()) return SEALSTAMP_ERR_SIGNER;
  room.resize(static_cast<size_t>(length));
  // A signature that fails under the certificate's key means the callback signed with a different
  // key.
  if (!VerifySignature(certificate, attributes, room)) return SEALSTAMP_ERR_KEY_MISMATCH;
  *signature = std::move(room);
  return SEALSTAMP_OK;
}

}  // namespace

int Stamp(const StampRequest& request, int* signer_result) {
  if (signer_result != nullptr) *signer_result = 0;
  if (!ValidArguments(request)) return SEALSTAMP_ERR_ARGUMENTS;

  std::string document;
  platform::FileId input_id;
  if (!ReadInputFile(request.in_path, &document, &input_id)) return SEALSTAMP_ERR_INPUT;
  const int64_t header = FindHeader(document);
  if (header < 0) return SEALSTAMP_ERR_NOT_PDF;
  LastSection last;
  // Bytes before the header shift every offset in readers' eyes, and
  // readers disagree on how; such a file is not stamped.
  if (header != 0 || !FindLastSection(document, &last)) return SEALSTAMP_ERR_DAMAGED;
  DocumentFacts facts;
  const SealstampPlacement& placement = *request.placement;
  // ReadDocument's own codes, such as encrypted or page out of range, are returned unchanged.
  if (const int rc = ReadDocument(document, placement.page, &facts); rc != SEALSTAMP_OK) return rc;

  Seal seal;
  // Placement is converted to points first: in mm, x 10 and width 20 give a left edge near 28.35
  // and a right edge near 85.04.
  const double unit = placement.units == SEALSTAMP_UNITS_MM ? kPointsPerMm : 1.0;
  const Rect shown{placement.x * unit, placement.y * unit, (placement.x + placement.width) * unit,
                   (placement.y + placement.height) * unit};
  // The box is given in shown coordinates; PageBoxFromShownBox maps it, using the visible area and
  // rotation, to the page coordinates of the widget's /Rect.
  if (!PageBoxFromShownBox(facts.visible, facts.rotation, shown, &seal.page_box)) {
    return SEALSTAMP_ERR_BOX;
  }
  seal.shown_width = shown.Width();
  seal.shown_height = shown.Height();
  const std::string field_name = FieldName(request.field_name, facts);
  if (field_name.empty()) return SEALSTAMP_ERR_ARGUMENTS;

  if (!DecodeSealImage(request.image, static_cast<size_t>(request.image_length), &seal.image)) {
    return SEALSTAMP_ERR_IMAGE;
  }
  if (!MakeImageStreams(seal.image, &seal.streams)) return SEALSTAMP_ERR_INTERNAL;

  SignerCertificate certificate;
  std::vector<std::string> certificates;
  if (const int rc = ReadCertificates(*request.signer, &certificate, &certificates);
      rc != SEALSTAMP_OK) {
    return rc;
  }
  // Sized before the output is staged, so a certificate set too large for SEALSTAMP_MAX_CMS_SIZE
  // fails first.
  const size_t reserved = ReservedSize(certificate, certificates);
  if (reserved == 0) return SEALSTAMP_ERR_TOO_LARGE;

  platform::StagedFile output;
  platform::StageOptions options;
  options.policy = (request.flags & SEALSTAMP_REPLACE_OUTPUT) != 0
                       ? platform::StagePolicy::kCreateOrReplace
                       : platform::StagePolicy::kCreateOnly;
  options.keep = &input_id;
  if (!output.Stage(request.out_path, options)) return SEALSTAMP_ERR_OUTPUT;

  // True when the document's last byte is neither \n nor \r; an empty document gives false.
  const bool separate = !document.empty() && document.back() != '\n' && document.back() != '\r';
  IncrementalUpdate update(static_cast<int64_t>(document.size()), separate);
  SignatureBody signature;
  size_t signature_at = 0;
  if (!BuildUpdate(last, facts, seal, field_name, request.reason != nullptr ? request.reason : "",
                   reserved, &update, &signature, &signature_at)) {
    return SEALSTAMP_ERR_DAMAGED;
  }
  // From here bytes is changed only in place: every later write replaces exactly as many
  // characters as it brings, so offsets stay fixed.
  std::string& bytes = update.bytes();
  // The gap is the /Contents string with its angle brackets.
  const size_t gap_from = signature_at + signature.contents_at;
  const size_t gap_to = gap_from + signature.contents_digits + 2;
  // A 10000-byte document, signature text at 2000 with '<' 80 bytes into it, 16384 digits and a
  // 30000-byte total give a gap from 12080 to 12080 + 16386 = 28466 and /ByteRange [0 12080 28466
  // 1534].
  const long long total = static_cast<long long>(document.size() + bytes.size());
  const long long gap_start = static_cast<long long>(document.size() + gap_from);
  const long long gap_end = static_cast<long long>(document.size() + gap_to);
  // Written before hashing because these digits are among the signed bytes.
  FillByteRange(&bytes, signature_at + signature.byte_range_at, gap_start, gap_end,
                total - gap_end);

  std::string digest;
  if (!DigestSigned(document, bytes, gap_from, gap_to, &digest)) return SEALSTAMP_ERR_INTERNAL;
  const std::string attributes = SignedAttributes(digest, certificate);
  std::string signature_value;
  if (const int rc =
          Sign(*request.signer, certificate, attributes, &signature_value, signer_result);
      rc != SEALSTAMP_OK) {
    return rc;
  }
  const std::string cms = SignedData(certificate, certificates, attributes, signature_value);
  // Cannot happen: the reservation holds the longest signature the key
  // makes, and a longer one would not have verified.
  if (cms.size() > reserved) return SEALSTAMP_ERR_INTERNAL;
  const std::string hex = Hex(reinterpret_cast<const unsigned char*>(cms.data()), cms.size());
  // The hex starts just after '<'; a CMS shorter than the reservation leaves the remaining zeros
  // as padding before '>'.
  bytes.replace(gap_from + 1, hex.size(), hex);

  // The input goes out first, unchanged, then the update; Commit runs only after both writes
  // succeed.
  if (!platform::WriteAll(output.fd(), document.data(), document.size()) ||
      !platform::WriteAll(output.fd(), bytes.data(), bytes.size()) || !output.Commit()) {
    return SEALSTAMP_ERR_OUTPUT;
  }
  return SEALSTAMP_OK;
}

}  // namespace sealstamp
