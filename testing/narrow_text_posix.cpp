/*
 * Converts UTF-8 with iconv into the code set named by the environment variables, read afresh on
 * each call, so a ScopedLocale set just before takes effect.
 */
#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "test_support/narrow_text.h"

namespace test_support {
namespace {

std::string CodeSetOfEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string name = value;
    const size_t dot = name.find('.');
    // A name with no dot, such as "C", reads as UTF-8.
    if (dot == std::string::npos) return "UTF-8";
    // Takes the text after the dot up to any '@': "zh_CN.GB18030@x" gives "GB18030"; without '@',
    // npos makes the length cover the rest.
    return name.substr(dot + 1, name.find('@', dot) - dot - 1);
  }
  return "UTF-8";
}

}  // namespace

std::string NarrowFromUtf8(const std::string& utf8) {
  const std::string code_set = CodeSetOfEnvironment();
  iconv_t converter = iconv_open(code_set.c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("iconv cannot write " + code_set);
  }
  std::string in = utf8;
  std::string out(4 * in.size() + 4, '\0');
  char* in_at = in.data();
  size_t in_left = in.size();
  char* out_at = out.data();
  size_t out_left = out.size();
  const size_t converted = iconv(converter, &in_at, &in_left, &out_at, &out_left);
  iconv_close(converter);
  // A nonzero count means characters were converted irreversibly.
  if (converted == static_cast<size_t>(-1) || converted != 0) {
    throw std::runtime_error(code_set + " cannot hold the text as it is");
  }
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace test_support
