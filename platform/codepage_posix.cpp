#include "platform/codepage.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "utf8_pieces.h"

namespace platform {
namespace {

constexpr char kUtf8[] = "UTF-8";
// Every conversion goes through UTF-32, as Windows goes through UTF-16, so that
// an unrepresentable character can be replaced one character at a time.
constexpr char kWide[] = "UTF-32LE";
constexpr char32_t kReplacement = 0xFFFD;

bool IsAsciiCodeSet(const std::string& name) {
  return name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII" ||
         name == "646";
}

// True when iconv knows the code set and it writes ASCII as ASCII, as
// every code set that can stand for a narrow "ANSI" one must: UTF-16 and
// the like cannot, even when a locale name asks for them.
bool IsUsableCodeSet(const std::string& name) {
  iconv_t cd = iconv_open(name.c_str(), "ASCII");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char in[] = "Az09<&>";
  char out[32];
  char* ip = in;
  char* op = out;
  size_t inLeft = sizeof in - 1, outLeft = sizeof out;
  const bool ok = iconv(cd, &ip, &inLeft, &op, &outLeft) != static_cast<size_t>(-1) &&
                  op - out == static_cast<ptrdiff_t>(sizeof in - 1) &&
                  std::memcmp(out, in, sizeof in - 1) == 0;
  iconv_close(cd);
  return ok;
}

// The code set named by a locale string such as "zh_CN.GBK@modifier", used
// when that locale is not installed and newlocale() cannot load it.
std::string CodeSetFromLocaleName() {
  const char* name = nullptr;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      name = v;
      break;
    }
  }
  if (!name) return {};
  const char* dot = std::strchr(name, '.');
  if (!dot) return {};
  std::string set(dot + 1);
  set = set.substr(0, set.find('@'));
  return set;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

void AppendWide(std::u32string* out, const char* buf, size_t bytes) {
  for (size_t i = 0; i + 4 <= bytes; i += 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(buf + i);
    out->push_back(static_cast<char32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24));
  }
}

std::u32string ToWide(std::string_view text, const std::string& from) {
  std::u32string wide;
  Converter cv(kWide, from.c_str());
  if (!cv.ok()) {
    for (unsigned char c : text) wide.push_back(c < 0x80 ? c : kReplacement);
    return wide;
  }
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char chunk[256];
  while (in_left > 0) {
    char* out = chunk;
    size_t out_left = sizeof chunk;
    size_t r = iconv(cv.get(), &in, &in_left, &out, &out_left);
    AppendWide(&wide, chunk, sizeof chunk - out_left);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // EILSEQ or a truncated sequence: replace one byte and resynchronise.
      wide.push_back(kReplacement);
      ++in;
      --in_left;
      iconv(cv.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return wide;
}

// Writes characters into a code set one at a time, so that each one the
// code set lacks becomes the fallback on its own.
class NarrowWriter {
 public:
  NarrowWriter(const std::string& to, char fallback)
      : cv_(to.c_str(), kWide), fallback_(fallback) {}

  void Put(char32_t c) {
    unsigned char in_buf[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                               static_cast<unsigned char>(c >> 16),
                               static_cast<unsigned char>(c >> 24)};
    char* in = reinterpret_cast<char*>(in_buf);
    size_t in_left = sizeof in_buf;
    char out_buf[16];
    char* out = out_buf;
    size_t out_left = sizeof out_buf;
    const bool converted =
        cv_.ok() && iconv(cv_.get(), &in, &in_left, &out, &out_left) != static_cast<size_t>(-1);
    // A character held back from before may come out even when this one
    // fails.
    result_.append(out_buf, sizeof out_buf - out_left);
    if (!converted) {
      Flush();
      result_.push_back(fallback_);
    }
  }

  size_t size() const { return result_.size(); }

  std::string Finish() {
    Flush();
    return std::move(result_);
  }

 private:
  // Appends what the converter still holds (some code sets keep a character
  // back until they see the next) and returns it to its initial state.
  void Flush() {
    if (!cv_.ok()) return;
    char out_buf[16];
    char* out = out_buf;
    size_t out_left = sizeof out_buf;
    iconv(cv_.get(), nullptr, nullptr, &out, &out_left);
    result_.append(out_buf, sizeof out_buf - out_left);
  }

  Converter cv_;
  char fallback_;
  std::string result_;
};

std::string FromWide(const std::u32string& wide, const std::string& to, char fallback) {
  NarrowWriter writer(to, fallback);
  for (char32_t c : wide) writer.Put(c);
  return writer.Finish();
}

// The locale variables' values, each followed by a line break: what decides
// the code set. False when they do not fit in |size| bytes.
bool LocaleEnvironment(char* key, size_t size, size_t* length) {
  size_t used = 0;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    const size_t n = v ? std::strlen(v) : 0;
    if (n + 1 > size - used) return false;
    if (n) std::memcpy(key + used, v, n);
    key[used + n] = '\n';
    used += n + 1;
  }
  *length = used;
  return true;
}

std::string LookUpCodeSet() {
  std::string set;
  locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc != static_cast<locale_t>(0)) {
    set = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
  } else {
    set = CodeSetFromLocaleName();
  }
  if (IsAsciiCodeSet(set) || !IsUsableCodeSet(set)) return kUtf8;
  return set;
}

// A thread's last answer and the environment it answered. Plain bytes: a
// per-thread object with a destructor crashes the thread's exit in a Windows
// DLL built with MinGW's POSIX threads, and the code stays the same on every
// system. An environment or a name too long for it is looked up each time.
struct CodeSetCache {
  char key[512];
  size_t key_length;
  char set[64];
  size_t set_length;  // 0: nothing cached
};
static_assert(std::is_trivially_destructible_v<CodeSetCache>);

}  // namespace

std::string NarrowCodeSet() {
  // Loading an installed locale costs some 15 times a short conversion;
  // remember the answer for as long as the environment names the same locale.
  thread_local CodeSetCache cache{};
  char key[sizeof cache.key];
  size_t key_length = 0;
  const bool keyed = LocaleEnvironment(key, sizeof key, &key_length);
  if (keyed && cache.set_length != 0 && key_length == cache.key_length &&
      std::memcmp(key, cache.key, key_length) == 0) {
    return std::string(cache.set, cache.set_length);
  }
  std::string set = LookUpCodeSet();
  cache.set_length = 0;
  if (keyed && set.size() <= sizeof cache.set) {
    std::memcpy(cache.key, key, key_length);
    cache.key_length = key_length;
    std::memcpy(cache.set, set.data(), set.size());
    cache.set_length = set.size();
  }
  return set;
}

// Every code set a locale can name is ASCII-compatible, so ASCII text needs
// no conversion at all.
std::string NarrowToUtf8(std::string_view text) {
  if (internal::IsAscii(text)) return std::string(text);
  return FromWide(ToWide(text, NarrowCodeSet()), kUtf8, '?');
}

std::string Utf8ToNarrow(std::string_view text) {
  return Utf8ToNarrowUpTo(text, std::string::npos);
}

std::string Utf8ToNarrowUpTo(std::string_view text, size_t limit) {
  if (internal::IsAscii(text))
    return std::string(text.substr(0, limit == std::string::npos ? limit : limit + 1));
  // Piece by piece, no sequence split (Utf8PieceEnd).
  constexpr size_t kPiece = 1024;
  NarrowWriter writer(NarrowCodeSet(), '?');
  size_t pos = 0;
  while (pos < text.size() && writer.size() <= limit) {
    const size_t end = internal::Utf8PieceEnd(text, pos, kPiece);
    for (char32_t c : ToWide(text.substr(pos, end - pos), kUtf8)) {
      if (writer.size() > limit) break;
      writer.Put(c);
    }
    pos = end;
  }
  return writer.Finish();
}

}  // namespace platform
