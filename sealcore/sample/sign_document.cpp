#include "sample/sign_document.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "codec/codepage.h"
#include "codec/sample_base64.h"
#include "sample/byte_buffer.h"

namespace sealcore {
namespace {

constexpr char kRoot[] = "SignInfo";
constexpr char kUserName[] = "UserName";
constexpr char kPin[] = "PIN";
constexpr char kImage[] = "Image";
constexpr char kCert[] = "Cert";

// A record text field, read no further than its last byte even when the
// caller left it unterminated.
std::string FieldText(const char* field, size_t size) {
  return std::string(field, strnlen(field, size - 1));
}

TiXmlElement* AddChild(TiXmlElement* parent, const char* name) {
  auto* child = new TiXmlElement(name);
  parent->LinkEndChild(child);
  return child;
}

void AddText(TiXmlElement* element, const char* text) {
  element->LinkEndChild(new TiXmlText(text));
}

// "%d" scanning: leading white space, an optional sign, then digits up to the
// first non-digit. Without a digit the field keeps its value. Values beyond
// 32 bits wrap, as the 32-bit readers of the format do.
void ScanDecimal(const char* text, int32_t* field) {
  if (text == nullptr) return;
  const char* p = text;
  // The C locale's white space, whatever locale the host has set.
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return;
  uint32_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + uint32_t(*p - '0');
  *field = static_cast<int32_t>(negative ? 0u - value : value);
}

// The decoded bytes of a base64 text into |dest|; false when they exceed
// |capacity|.
bool TakeBase64(ByteBuffer* buffer, const char* text, uint8_t* dest, size_t capacity,
                int32_t* length) {
  const int32_t n = buffer->AssignBase64Decoded(text);
  if (static_cast<size_t>(n) > capacity) return false;
  if (n > 0) std::memcpy(dest, buffer->data(), static_cast<size_t>(n));
  *length = n;
  return true;
}

// Copies |printed| from |*from| up to |endTag| into |out|, then the base64
// text of |n| bytes; |*from| moves to the end tag.
void InsertBase64Before(const std::string& printed, const char* endTag, const uint8_t* bytes,
                        size_t n, size_t* from, std::string* out) {
  if (n == 0) return;
  const size_t at = printed.find(endTag, *from);
  out->append(printed, *from, at - *from);
  const size_t start = out->size();
  out->resize(start + Base64EncodedLength(n));
  Base64Encode(bytes, n, &(*out)[start]);
  *from = at;
}

// A real document nests two levels deep and has at most three attributes to
// a tag. The parser recurses once per level and checks each attribute
// against all before it, so hostile text within the size limit could
// exhaust the stack or take minutes; such text is refused before parsing.
constexpr int kMaxDepth = 32;
constexpr int kMaxAttributes = 64;

// The structural scan below reads quotes, comments and declarations its own
// way, and a parser that reads them another way could still be led deeper
// than the scan saw. These counts hold whatever the reading: every level
// the parser enters begins at a '<', and every attribute it reads needs a
// '='. Sample base64 has neither character, so a real document has about a
// dozen of each.
constexpr size_t kMaxAngleBrackets = 128;
constexpr size_t kMaxEqualsSigns = 128;

bool WithinMarkupCounts(const char* text) {
  size_t angles = 0, equals = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '<' && ++angles > kMaxAngleBrackets) return false;
    if (*p == '=' && ++equals > kMaxEqualsSigns) return false;
  }
  return true;
}

// Skips a comment, CDATA section, declaration or processing instruction
// starting at |p| ("<!" or "<?"); returns the position after its end.
const char* SkipMarkup(const char* p) {
  const char* end = nullptr;
  if (std::strncmp(p, "<!--", 4) == 0) {
    end = std::strstr(p + 4, "-->");
    return end ? end + 3 : p + std::strlen(p);
  }
  if (std::strncmp(p, "<![CDATA[", 9) == 0) {
    end = std::strstr(p + 9, "]]>");
    return end ? end + 3 : p + std::strlen(p);
  }
  end = std::strchr(p, '>');
  return end ? end + 1 : p + std::strlen(p);
}

bool WithinParserLimits(const char* text) {
  if (!WithinMarkupCounts(text)) return false;
  int depth = 0;
  const char* p = text;
  while ((p = std::strchr(p, '<')) != nullptr) {
    if (p[1] == '!' || p[1] == '?') {
      p = SkipMarkup(p);
      continue;
    }
    if (p[1] == '/') {
      if (depth > 0) --depth;
      ++p;
      continue;
    }
    // A start tag: count its attributes up to its '>', minding quotes.
    int attributes = 0;
    char quote = 0;
    for (++p; *p && (quote || *p != '>'); ++p) {
      if (quote) {
        if (*p == quote) quote = 0;
      } else if (*p == '"' || *p == '\'') {
        quote = *p;
      } else if (*p == '=' && ++attributes > kMaxAttributes) {
        return false;
      }
    }
    if (*p == '\0') return true;  // the parser stops here as well
    if (p[-1] != '/' && ++depth > kMaxDepth) return false;
  }
  return true;
}

}  // namespace

std::string PrintSignDocument(const SignInfoRecord& record) {
  ByteBuffer buffer;
  TiXmlDocument doc;
  auto* root = new TiXmlElement(kRoot);
  doc.LinkEndChild(root);

  const std::string name = FieldText(record.UserName, sizeof record.UserName);
  AddText(AddChild(root, kUserName), buffer.AssignUtf8(name.c_str()));

  const std::string pin = FieldText(record.PIN, sizeof record.PIN);
  AddText(AddChild(root, kPin), pin.c_str());

  TiXmlElement* image = AddChild(root, kImage);
  image->SetAttribute("type", "gif");
  image->SetAttribute("width", record.ImageWidth);
  image->SetAttribute("height", record.ImageHeight);
  const size_t imageLength = record.ImageLength > 0 ? static_cast<size_t>(record.ImageLength) : 0;
  if (imageLength > 0) AddText(image, "");

  TiXmlElement* cert = AddChild(root, kCert);
  cert->SetAttribute("certType", record.CertType);
  const size_t certLength = record.CertLength > 0 ? static_cast<size_t>(record.CertLength) : 0;
  if (certLength > 0) AddText(cert, "");

  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  doc.Accept(&printer);
  const std::string& printed = printer.Str();

  // The printer escapes text byte by byte, which for the base64 items costs
  // more than all the rest of the document. Base64 text never needs escaping,
  // so it goes straight into the printed empty elements instead: the bytes
  // are the same. Text escapes '<', so each end tag below is the first.
  std::string out;
  out.reserve(printed.size() + Base64EncodedLength(imageLength) + Base64EncodedLength(certLength));
  size_t from = 0;
  InsertBase64Before(printed, "</Image>", record.Image, imageLength, &from, &out);
  InsertBase64Before(printed, "</Cert>", record.Cert, certLength, &from, &out);
  out.append(printed, from, std::string::npos);
  return out;
}

bool ReadSignDocument(const char* text, SignInfoRecord* work) {
  // The parser reads up to the terminator; bytes after an embedded zero are
  // not part of any document a writer produces.
  if (!WithinParserLimits(text)) return false;
  TiXmlDocument doc;
  // No encoding is assumed: bytes are taken as they stand, and a character
  // reference yields the byte of its value. A parse error is not fatal: what
  // was read before it is used.
  doc.Parse(text, nullptr, TIXML_ENCODING_UNKNOWN);
  const TiXmlElement* root = doc.RootElement();
  if (root == nullptr) return false;

  ByteBuffer buffer;
  if (const TiXmlElement* e = root->FirstChildElement(kUserName)) {
    if (const char* t = e->GetText()) Utf8ToAnsi(t, work->UserName);
  }
  if (const TiXmlElement* e = root->FirstChildElement(kPin)) {
    if (const char* t = e->GetText()) {
      const size_t n = std::strlen(t);
      if (n >= sizeof work->PIN) return false;
      std::memcpy(work->PIN, t, n + 1);
    }
  }
  if (const TiXmlElement* e = root->FirstChildElement(kImage)) {
    if (const char* t = e->GetText()) {
      if (!TakeBase64(&buffer, t, work->Image, sizeof work->Image, &work->ImageLength)) {
        return false;
      }
    }
    ScanDecimal(e->Attribute("width"), &work->ImageWidth);
    ScanDecimal(e->Attribute("height"), &work->ImageHeight);
  }
  if (const TiXmlElement* e = root->FirstChildElement(kCert)) {
    ScanDecimal(e->Attribute("certType"), &work->CertType);
    if (const char* t = e->GetText()) {
      if (!TakeBase64(&buffer, t, work->Cert, sizeof work->Cert, &work->CertLength)) return false;
    }
  }
  return true;
}

}  // namespace sealcore
