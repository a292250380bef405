/*
 * Builds the inputs the stamping tests need. PDFs are assembled in memory with qpdf and written
 * out. RGBA pictures are encoded as PNG with libpng's simplified API, or as GIF with giflib
 * writing into a string. Keys and certificates are made by running the openssl command, then
 * loaded back with OpenSSL. Every shell command goes through RunCommand with its paths wrapped by
 * Quote, and MustRun turns a nonzero exit into an exception. Credentials are function-local
 * statics made on first use in one shared TempDir, so each is created at most once per program,
 * and SignerFor's result points into them.
 */
#include "fixtures.h"

#include <dirent.h>
#include <gif_lib.h>
#include <openssl/pem.h>
#include <png.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "test_support/temp_folder.h"

namespace sealstamp_test {

namespace {

// Number of 'a' characters put into the huge certificate's custom extension value.
constexpr int kHugeExtensionSize = 600000;

// Uses default stream formatting, so whole numbers print without a decimal point (595 gives "595")
// and 545.5 stays "545.5".
std::string Fmt(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Produces a rectangle array that QPDFObjectHandle::parse reads, e.g. BoxText(0, 0, 595, 842)
// gives "[0 0 595 842]".
std::string BoxText(double x0, double y0, double x1, double y1) {
  return "[" + Fmt(x0) + " " + Fmt(y0) + " " + Fmt(x1) + " " + Fmt(y1) + "]";
}

// A setup step that must succeed; the exception text carries the command and its combined output,
// so a failing openssl call shows why it failed.
void MustRun(const std::string& command) {
  const CommandResult result = RunCommand(command);
  if (result.status != 0) throw std::runtime_error(command + ": " + result.output);
}

// Makes a credential in |dir| named |name|: a key of |type|, and a
// certificate self-signed, or signed by |issuer| when given; |config| is an
// openssl configuration file for the certificate, or empty.
Credential MakeCredential(const TempDir& dir, const std::string& name, KeyType type,
                          const Credential* issuer, const std::string& config) {
  Credential c;
  c.key_path = dir.File(name + ".key");
  c.cert_path = dir.File(name + ".pem");
  // RSA keys are 2048 bits; the other KeyType makes an EC key on the P-256 curve.
  const std::string key_options =
      type == KeyType::kRsa ? "-newkey rsa:2048" : "-newkey ec -pkeyopt ec_paramgen_curve:P-256";
  // An empty config adds no option, so openssl falls back to its own configuration.
  const std::string config_option = config.empty() ? "" : " -config " + Quote(config);
  // Self-signed case: a single "req -x509" makes the key and the certificate together, valid 30
  // days, with subject CN set to |name|.
  if (issuer == nullptr) {
    MustRun("openssl req -x509 " + key_options + " -nodes -keyout " + Quote(c.key_path) + " -out " +
            Quote(c.cert_path) + " -days 30 -subj /CN=" + name + config_option + " 2>&1");
  } else {
    // Issued case: a certificate request is made first and then signed with the issuer's key and
    // certificate under a fixed serial; |config| is not passed on this path.
    const std::string request = dir.File(name + ".csr");
    MustRun("openssl req -new " + key_options + " -nodes -keyout " + Quote(c.key_path) + " -out " +
            Quote(request) + " -subj /CN=" + name + " 2>&1");
    MustRun("openssl x509 -req -in " + Quote(request) + " -CA " + Quote(issuer->cert_path) +
            " -CAkey " + Quote(issuer->key_path) + " -set_serial 4660 -days 30 -out " +
            Quote(c.cert_path) + " 2>&1");
  }
  // The library is handed the DER form, so the certificate is converted into a side file and read
  // back as bytes.
  const std::string der = dir.File(name + ".der");
  MustRun("openssl x509 -in " + Quote(c.cert_path) + " -outform DER -out " + Quote(der));
  c.certificate = ReadFile(der);
  FILE* key_file = std::fopen(c.key_path.c_str(), "r");
  if (key_file == nullptr) throw std::runtime_error("no key " + c.key_path);
  // The key was written unencrypted (-nodes), so no passphrase callback is needed; the Credential
  // keeps this EVP_PKEY, and SignWithKey signs with it.
  c.key = PEM_read_PrivateKey(key_file, nullptr, nullptr, nullptr);
  std::fclose(key_file);
  if (c.key == nullptr) throw std::runtime_error("unreadable key " + c.key_path);
  return c;
}

// One folder for every credential of the program.
const TempDir& CredentialDir() {
  // Removed when the program ends.
  static const TempDir dir;
  // The folder is created on the first call and shared by all credentials, so their names (rsa,
  // p256, ca, leaf, huge) must stay distinct or their files collide.
  return dir;
}

// The page tree's root when |layout| asks boxes to be inherited, else the
// page itself.
void SetBoxes(const PdfLayout& layout, QPDFObjectHandle holder) {
  // The media box always starts at the origin; with the default layout it is [0 0 595 842].
  holder.replaceKey("/MediaBox",
                    QPDFObjectHandle::parse(BoxText(0, 0, layout.width, layout.height)));
  if (layout.crop) {
    // Each side of the media box moves in by crop_inset, so the defaults give [50 50 545 792].
    holder.replaceKey("/CropBox",
                      QPDFObjectHandle::parse(BoxText(layout.crop_inset, layout.crop_inset,
                                                      layout.width - layout.crop_inset,
                                                      layout.height - layout.crop_inset)));
  }
  // A rotation of 0 writes no /Rotate key, which leaves the PDF default in effect.
  if (layout.rotate != 0) holder.replaceKey("/Rotate", QPDFObjectHandle::newInteger(layout.rotate));
}

}  // namespace

TempDir::TempDir() : path_(test_support::MakeTempFolder("sealstamp-test-").string()) {}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing when the folder is already gone or
  // cannot be removed.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  DIR* dir = opendir(path_.c_str());
  // An unreadable folder gives an empty list rather than an error.
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Skips the directory's self and parent entries so that only real files are listed.
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // readdir returns entries in no set order, so the names are sorted to give tests a stable list
  // to compare.
  std::sort(names.begin(), names.end());
  return names;
}

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  // Standard error is merged into the pipe, so |output| holds both streams in the order the
  // command wrote them.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  // When the shell cannot be started, status keeps its -1 and output stays empty.
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.output.append(buffer, got);
  const int status = pclose(pipe);
  // pclose returns a wait status; only a normal exit is decoded, and a command killed by a signal
  // reports -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Nothing inside single quotes is interpreted by the shell; an embedded quote becomes '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened yields an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode writes the bytes unchanged and truncates any existing file.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

void MakePdf(const PdfLayout& layout, const std::string& path) {
  QPDF pdf;
  // Starts from a document whose catalog has an empty /Pages tree.
  pdf.emptyPDF();
  QPDFPageDocumentHelper pages(pdf);
  QPDFObjectHandle root_pages = pdf.getRoot().getKey("/Pages");
  QPDFObjectHandle form_fields = QPDFObjectHandle::newArray();
  for (int i = 0; i < layout.pages; ++i) {
    QPDFObjectHandle page =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /Resources << >> >>"));
    // Without inheritance, every page carries its own boxes and /Rotate.
    if (!layout.inherited_boxes) SetBoxes(layout, page);
    // A little text-free content, so that pages are not all alike.
    page.replaceKey("/Contents",
                    QPDFObjectHandle::newStream(&pdf, "% page " + std::to_string(i + 1) + "\n"));
    if (layout.indirect_annots) {
      QPDFObjectHandle link = pdf.makeIndirectObject(QPDFObjectHandle::parse(
          "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Border [0 0 0] >>"));
      QPDFObjectHandle annots = QPDFObjectHandle::newArray();
      annots.appendItem(link);
      // Both the link annotation and the /Annots array are indirect objects, so a reader must
      // follow a reference to reach the array.
      page.replaceKey("/Annots", pdf.makeIndirectObject(annots));
    }
    // Passing false appends the page at the end, so page i+1 holds the comment "% page i+1".
    pages.addPage(page, false);
  }
  // After the pages: adding a page moves inherited entries onto the pages.
  if (layout.inherited_boxes) SetBoxes(layout, root_pages);
  if (layout.form_with_field) {
    QPDFObjectHandle field =
        pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /FT /Tx /T (Signature1) /Kids [] >>"));
    form_fields.appendItem(field);
    QPDFObjectHandle form = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    form.replaceKey("/Fields", form_fields);
    pdf.getRoot().replaceKey("/AcroForm", form);
  }
  if (layout.info) {
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(QPDFObjectHandle::parse(
                                             "<< /Title (Contract) /Producer (fixture) >>")));
  }
  QPDFWriter writer(pdf, path.c_str());
  // Generating object streams also makes qpdf write a cross-reference stream; when they are
  // disabled, a classic xref table is written.
  writer.setObjectStreamMode(layout.xref_stream ? qpdf_o_generate : qpdf_o_disable);
  // A static /ID makes the output bytes repeat from run to run.
  writer.setStaticID(true);
  writer.write();
}

Picture RedDisc(int size) {
  Picture p;
  p.width = p.height = size;
  p.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
  const double r = size / 2.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // A pixel is red when its centre lies within radius size/2 of the picture's centre. With
      // size 100, r is 50, and pixel (0,0), about 70 from the centre, stays transparent black.
      if (std::hypot(x + 0.5 - r, y + 0.5 - r) <= r) {
        unsigned char* px = &p.rgba[(static_cast<size_t>(y) * size + x) * 4];
        px[0] = 220, px[1] = 0, px[2] = 0, px[3] = 255;
      }
    }
  }
  return p;
}

Picture MarkedDisc(int size) {
  Picture p = RedDisc(size);
  // The bounds use integer division. For size 100, rows and columns 20 to 39 turn opaque black,
  // and row 0 is the top row.
  for (int y = size / 5; y < 2 * size / 5; ++y) {
    for (int x = size / 5; x < 2 * size / 5; ++x) {
      unsigned char* px = &p.rgba[(static_cast<size_t>(y) * size + x) * 4];
      px[0] = px[1] = px[2] = 0;
      px[3] = 255;
    }
  }
  return p;
}

std::string EncodePng(const Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call has a null buffer, so it only reports the number of bytes needed in |size|.
  png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgba.data(), 0, nullptr);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, &out[0], &size, 0, picture.rgba.data(), 0, nullptr)) {
    throw std::runtime_error("png write failed");
  }
  // After the second call, |size| holds the bytes actually written, so the string is trimmed to
  // match.
  out.resize(size);
  return out;
}

namespace {

int WriteToString(GifFileType* gif, const GifByteType* data, int length) {
  // Writes for EGifOpen: appends to the std::string passed as UserData and reports every byte as
  // written.
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

}  // namespace

std::string EncodeGif(const Picture& picture, bool interlace, int frame_inset) {
  // Index 0 transparent, 1 red, 2 black, 3 white.
  GifColorType colors[4] = {{0, 0, 0}, {220, 0, 0}, {0, 0, 0}, {255, 255, 255}};
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToString, &error);
  ColorMapObject* map = GifMakeMapObject(4, colors);
  // Passing true selects GIF89, which the graphics control extension below requires.
  EGifSetGifVersion(gif, true);
  // The screen spans the whole picture, with colour resolution 2, background index 0 and the
  // four-colour global map.
  EGifPutScreenDesc(gif, picture.width, picture.height, 2, 0, map);
  GraphicsControlBlock control{};
  // The graphics control extension marks index 0 as transparent; it is written before the image it
  // applies to.
  control.TransparentColor = 0;
  GifByteType extension[4];
  const size_t extension_length = EGifGCBToExtension(&control, extension);
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension_length), extension);
  // The frame is smaller than the screen by |frame_inset| on every side. A 100-pixel picture with
  // inset 10 gives an 80x80 frame at (10,10), and the screen border shows through.
  const int fw = picture.width - 2 * frame_inset;
  const int fh = picture.height - 2 * frame_inset;
  EGifPutImageDesc(gif, frame_inset, frame_inset, fw, fh, interlace, nullptr);
  std::vector<GifPixelType> rows(static_cast<size_t>(fw) * fh);
  for (int y = 0; y < fh; ++y) {
    for (int x = 0; x < fw; ++x) {
      const unsigned char* px =
          &picture
               .rgba[(static_cast<size_t>(y + frame_inset) * picture.width + x + frame_inset) * 4];
      GifPixelType index = 0;
      // Alpha below 128 maps to 0. Otherwise a red channel above 128 gives white (3) when green is
      // also above 128, else red (1), and a dark red channel gives black (2). So (220,0,0,255)
      // maps to 1 and (0,0,0,255) to 2.
      if (px[3] >= 128) index = px[0] > 128 ? (px[1] > 128 ? 3 : 1) : 2;
      rows[static_cast<size_t>(y) * fw + x] = index;
    }
  }
  if (interlace) {
    // Interlaced lines are passed in GIF's four-pass order: every 8th row from 0, every 8th from
    // 4, every 4th from 2, then every 2nd from 1.
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = starts[pass]; y < fh; y += steps[pass]) EGifPutLine(gif, &rows[y * fw], fw);
    }
  } else {
    for (int y = 0; y < fh; ++y) EGifPutLine(gif, &rows[y * fw], fw);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

const Credential& TestCredential(KeyType type) {
  static const Credential rsa = MakeCredential(CredentialDir(), "rsa", KeyType::kRsa, nullptr, "");
  static const Credential p256 =
      MakeCredential(CredentialDir(), "p256", KeyType::kP256, nullptr, "");
  // Each key type is made once, on its first request; any value other than kRsa returns the P-256
  // credential.
  return type == KeyType::kRsa ? rsa : p256;
}

const Credential& ChainCa() {
  static const Credential ca = MakeCredential(CredentialDir(), "ca", KeyType::kRsa, nullptr, "");
  return ca;
}

const Credential& ChainLeaf() {
  // Its initializer calls ChainCa, so the CA exists before the leaf is signed with it; the leaf's
  // key is P-256 and the CA's is RSA.
  static const Credential leaf =
      MakeCredential(CredentialDir(), "leaf", KeyType::kP256, &ChainCa(), "");
  return leaf;
}

const Credential& HugeCredential() {
  static const Credential huge = [] {
    const std::string config = CredentialDir().File("huge.cnf");
    // With prompt=no the subject comes from the [dn] section, and x509_extensions adds a custom
    // extension whose UTF8String value is kHugeExtensionSize characters long.
    WriteFile(config,
              "[req]\ndistinguished_name=dn\nx509_extensions=ext\nprompt=no\n[dn]\nCN=huge\n"
              "[ext]\n1.2.3.4=ASN1:UTF8String:" +
                  std::string(kHugeExtensionSize, 'a') + "\n");
    return MakeCredential(CredentialDir(), "huge", KeyType::kP256, nullptr, config);
  }();
  return huge;
}

int SignWithKey(void* context, const unsigned char* data, int data_length, unsigned char* signature,
                int* signature_length) {
  auto* key = static_cast<EVP_PKEY*>(context);
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  // On entry *signature_length is the buffer's capacity; EVP_DigestSign fails rather than overrun
  // a smaller buffer.
  size_t length = static_cast<size_t>(*signature_length);
  const bool ok =
      EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key) == 1 &&
      EVP_DigestSign(md, signature, &length, data, static_cast<size_t>(data_length)) == 1;
  EVP_MD_CTX_free(md);
  // Returns 1 on failure, leaving *signature_length unchanged; on success it returns 0 with the
  // real length written back.
  if (!ok) return 1;
  *signature_length = static_cast<int>(length);
  return 0;
}

SealstampSigner SignerFor(const Credential& credential) {
  // Fields not set here stay zero, and the pointers set are borrowed, so the Credential must
  // outlive the signer.
  SealstampSigner signer{};
  signer.certificate = reinterpret_cast<const unsigned char*>(credential.certificate.data());
  signer.certificate_length = static_cast<int>(credential.certificate.size());
  signer.sign = SignWithKey;
  signer.context = credential.key;
  return signer;
}

}  // namespace sealstamp_test
