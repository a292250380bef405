// What the stamping tests make for themselves: small PDFs (written with
// qpdf), seal images (written with libpng and giflib), keys and
// certificates (made with the openssl command), and a signer that signs
// with OpenSSL directly.
#ifndef SEALSTAMP_TESTS_FIXTURES_H
#define SEALSTAMP_TESTS_FIXTURES_H

#include <openssl/evp.h>

#include <string>
#include <vector>

#include "sealstamp.h"

namespace sealstamp_test {

// A folder of its own under the system's temporary folder
// (test_support::MakeTempFolder), removed with everything in it when the
// object goes.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

struct CommandResult {
  int status = -1;     // the exit status, or -1 when it did not exit
  std::string output;  // standard output and standard error together
};
CommandResult RunCommand(const std::string& command);
// |text| quoted for the shell.
std::string Quote(const std::string& text);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

struct PdfLayout {
  int pages = 1;
  double width = 595, height = 842;  // media box [0 0 width height]
  bool crop = false;                 // a crop box inset by |crop_inset|
  double crop_inset = 50;
  int rotate = 0;                // /Rotate of every page
  bool inherited_boxes = false;  // boxes and /Rotate on the page tree's root
  bool xref_stream = false;      // object streams and a cross-reference stream
  bool indirect_annots = false;  // each page's /Annots is an indirect array with a link
  bool form_with_field = false;  // an /AcroForm (own object) with a text field "Signature1"
  bool info = false;             // a document information dictionary
};
// Writes a PDF of |layout| to |path| with qpdf.
void MakePdf(const PdfLayout& layout, const std::string& path);

// RGBA pixels, rows top to bottom.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};
// A red disc on a transparent ground, |size| pixels square.
Picture RedDisc(int size);
// RedDisc with a black square in its upper-left quarter (from 0.2 to 0.4
// of the size, both ways), which tells which way up the seal stands.
Picture MarkedDisc(int size);
std::string EncodePng(const Picture& picture);
// A GIF of |picture| (colours reduced to red, black, white and a
// transparent index); |interlace| and |frame_inset| (the frame smaller than
// the screen by that many pixels on each side) shape the file.
std::string EncodeGif(const Picture& picture, bool interlace, int frame_inset);

enum class KeyType { kRsa, kP256 };

// A key and its certificate, made once per test program.
struct Credential {
  std::string certificate;  // DER
  std::string key_path;     // PEM private key
  std::string cert_path;    // PEM certificate
  EVP_PKEY* key = nullptr;
};
const Credential& TestCredential(KeyType type);
// An RSA key whose certificate is signed by a second credential (the CA,
// also returned).
const Credential& ChainLeaf();
const Credential& ChainCa();
// A certificate with a extension so large that no CMS with it fits.
const Credential& HugeCredential();

// The signer callback for a Credential's key (context: EVP_PKEY*).
int SignWithKey(void* context, const unsigned char* data, int data_length, unsigned char* signature,
                int* signature_length);

// A signer for |credential| (pointers into it).
SealstampSigner SignerFor(const Credential& credential);

}  // namespace sealstamp_test

#endif
