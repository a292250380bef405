// cipher, b64 and sm3: thin wrappers over sealcore's buffer cipher, sample
// base64 and SM3 exports, so integrators can check their output against
// the library's.
#include <climits>
#include <cstdio>
#include <string>

#include "command.h"
#include "file_io.h"
#include "sealcore.h"

namespace sealtool {

namespace {

// The exports take int lengths.
constexpr size_t kMaxBuffer = INT_MAX / 2;

// "encode" or "decode" as the first operand, then [IN [OUT]].
bool ParseDirection(const ParsedArgs& args, std::string* in, std::string* out) {
  ExpectOperands(args, 1, 3);
  const std::string& direction = args.operands[0];
  if (direction != "encode" && direction != "decode") {
    throw UsageError("the first operand is encode or decode, not '" + direction + "'");
  }
  *in = args.operands.size() > 1 ? args.operands[1] : "-";
  *out = args.operands.size() > 2 ? args.operands[2] : "-";
  // OUT is checked against --force before any input is read.
  CheckOutput(*out, OverwriteOf(args));
  return direction == "encode";
}

int RunCipher(const ParsedArgs& args) {
  std::string in, out;
  const bool encode = ParseDirection(args, &in, &out);
  const std::string key = args.Value("key");
  if (!args.Has("key")) throw UsageError("--key KEY is required");
  // size() counts bytes, so the key must be 16 bytes, not 16 characters of any width.
  if (key.size() != 16) throw UsageError("--key needs exactly 16 characters");
  Bytes data = ReadInput(in, kMaxBuffer, "input");
  // result has data's size: the output is exactly as long as the input.
  Bytes result(data.size());
  const int ok = encode ? QENCodeBuffer(data.data(), result.data(), data.size(), key.c_str())
                        : QENDecodeBuffer(data.data(), result.data(), data.size(), key.c_str());
  // Only a return of 1 counts as success.
  if (ok != 1) throw Failure("sealcore refused the key");
  WriteOutput(out, result, OverwriteOf(args));
  return kExitOk;
}

int RunBase64(const ParsedArgs& args) {
  std::string in, out;
  const bool encode = ParseDirection(args, &in, &out);
  Bytes data = ReadInput(in, kMaxBuffer, "input");
  Bytes result;
  if (encode) {
    const int length = static_cast<int>(data.size());
    // With a null buffer the call only returns the length needed; one extra byte is then reserved
    // for the line end written at index needed.
    const int needed = QENEncodeBinToBase64(data.data(), length, nullptr, 0);
    result.resize(static_cast<size_t>(needed) + 1);
    const int written =
        QENEncodeBinToBase64(data.data(), length, reinterpret_cast<char*>(result.data()), needed);
    if (written != needed) throw Failure("sealcore could not encode the input");
    result[static_cast<size_t>(written)] = '\n';
  } else {
    // A line end after the text (as encode writes it) is not part of it.
    while (!data.empty() && (data.back() == '\n' || data.back() == '\r')) data.pop_back();
    const char* text = reinterpret_cast<const char*>(data.data());
    const int length = static_cast<int>(data.size());
    // The first call gives an upper bound on the decoded size; the second runs only for a positive
    // bound, and result is shrunk to what was written.
    const int bound = QENDecodeBase64ToBin(text, length, nullptr, 0);
    result.resize(static_cast<size_t>(bound));
    const int written = bound > 0 ? QENDecodeBase64ToBin(text, length, result.data(), bound) : 0;
    result.resize(static_cast<size_t>(written));
  }
  WriteOutput(out, result, OverwriteOf(args));
  return kExitOk;
}

int RunSm3(const ParsedArgs& args) {
  // With no operands standard input is hashed, under the name "-".
  std::vector<std::string> files = args.operands;
  if (files.empty()) files.push_back("-");
  int status = kExitOk;
  for (const std::string& file : files) {
    // Each file has its own try, so one that cannot be read is reported and the rest are still
    // hashed, the status turning to kExitFailure.
    try {
      // QENHash takes an int length, hence the INT_MAX cap.
      Bytes data = ReadInput(file, INT_MAX, "file");
      unsigned char digest[QEN_SM3_DIGEST_SIZE];
      // Here success is 0, where the cipher's success is 1.
      if (QENHash(data.data(), static_cast<int>(data.size()), digest) != 0) {
        throw Failure(DisplayName(file) + ": sealcore could not hash it");
      }
      // As sha256sum (coreutils 9): a name with a backslash, a line feed or
      // a carriage return is escaped, and its line starts with a backslash,
      // so that every line reads back as one name.
      std::string name;
      for (char c : file) {
        if (c == '\\') {
          name += "\\\\";
        } else if (c == '\n') {
          name += "\\n";
        } else if (c == '\r') {
          name += "\\r";
        } else {
          name += c;
        }
      }
      // Each escape adds one character, so a length change means something was escaped: a name of
      // a, line feed, b (3 characters) becomes a, backslash, n, b (4), and its line starts with a
      // backslash.
      std::string line = name.size() == file.size() ? "" : "\\";
      static const char kHex[] = "0123456789abcdef";
      // Two lower-case hex digits per byte, high nibble first: 0xA7 gives "a7".
      for (unsigned char byte : digest) {
        line += kHex[byte >> 4];
        line += kHex[byte & 15];
      }
      line += "  " + name + "\n";
      std::fwrite(line.data(), 1, line.size(), stdout);
    } catch (const Failure& failure) {
      // stdout is flushed first so that the error lands after the lines already printed when both
      // streams go to one place.
      std::fflush(stdout);
      std::fprintf(stderr, "sealtool: sm3: %s\n", failure.what());
      status = kExitFailure;
    }
  }
  return status;
}

}  // namespace

// Each entry gives the command's name, a one-line summary, the help text, its options and the
// function that runs it; key is listed with true and force with false, as in the usage text --key
// takes a value and --force none.
std::vector<Command> CodecCommands() {
  return {
      {"cipher",
       "encipher or decipher with sealcore's buffer cipher (SM4)",
       "Usage: sealtool cipher encode|decode --key KEY [IN [OUT]] [--force]\n"
       "Runs QENCodeBuffer or QENDecodeBuffer over the whole input: SM4 in ECB mode\n"
       "with little-endian words; a last part shorter than 16 bytes passes unchanged.\n"
       "KEY is 16 characters. IN and OUT default to standard input and output.\n",
       {{"key", true}, {"force", false}},
       RunCipher},
      {"b64",
       "encode or decode sealcore's base64 variant",
       "Usage: sealtool b64 encode|decode [IN [OUT]] [--force]\n"
       "Runs QENEncodeBinToBase64 or QENDecodeBase64ToBin: base64 with '*' and '-'\n"
       "for 62 and 63 and '[' as padding. encode ends its text with a line end;\n"
       "decode drops line ends after the text. IN and OUT default to - (standard\n"
       "input and output).\n",
       {{"force", false}},
       RunBase64},
      {"sm3",
       "print SM3 digests of files",
       "Usage: sealtool sm3 [FILE...]\n"
       "Prints the SM3 digest (QENHash) of each FILE as sha256sum does: the digest\n"
       "in lower-case hex, two blanks and the name. A name holding a backslash, a\n"
       "line feed or a carriage return is shown with \\\\, \\n and \\r, and its line\n"
       "starts with a backslash. - or no FILE reads standard input. Only regular\n"
       "files are read by name. A file that cannot be read is reported and the\n"
       "others still hashed; the exit status is then 1. Files up to 2 GiB - 1 byte.\n",
       {},
       RunSm3},
  };
}

}  // namespace sealtool
