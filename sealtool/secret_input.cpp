#include "secret_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command_line.h"
#include "platform/secure_zero.h"
#include "platform/terminal.h"

namespace sealtool {

namespace {

// Result of reading one line.
enum class LineRead { kLine, kEnded, kTooLong, kFailed };

// One line of standard input, read a byte at a time so that nothing behind
// the line is consumed, and at most kMaxSecretLineBytes of it (with room
// for a "\r" before the line end) so that an input without line ends is
// not read without end. kEnded when the input ends before any byte;
// kFailed, with errno set, when reading fails.
LineRead ReadPlainLine(std::string* line) {
  line->clear();
  line->reserve(kMaxSecretLineBytes + 1);  // never moves, so never leaves a copy behind
  bool any = false;
  for (;;) {
    char c = 0;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LineRead::kFailed;
    if (n == 0) break;
    any = true;
    if (c == '\n') break;
    if (line->size() > kMaxSecretLineBytes || (line->size() == kMaxSecretLineBytes && c != '\r')) {
      return LineRead::kTooLong;
    }
    line->push_back(c);
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return any ? LineRead::kLine : LineRead::kEnded;
}

// Zeroes every byte the string's buffer holds, not only its current text:
// a moved-from or shortened string keeps old bytes behind its end.
void WipeString(std::string* text) {
  text->resize(text->capacity());
  platform::SecureZero(text->data(), text->size());
  text->clear();
}

}  // namespace

Secret::Secret(Secret&& other) noexcept : text_(std::move(other.text_)) { other.Wipe(); }

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    Wipe();
    text_ = std::move(other.text_);
    other.Wipe();
  }
  return *this;
}

Secret::~Secret() { Wipe(); }

void Secret::Wipe() { WipeString(&text_); }

SecretInput::SecretInput(bool force_stdin)
    : interactive_(!force_stdin && platform::IsTerminal(STDIN_FILENO)) {}

Secret SecretInput::Ask(const std::string& prompt, const std::string& what) {
  std::string line;
  LineRead result = LineRead::kLine;
  int error = 0;
  if (!interactive_) {
    result = ReadPlainLine(&line);
    error = errno;
  } else if (!platform::ReadSecretLine(STDIN_FILENO, STDERR_FILENO, prompt, kMaxSecretLineBytes,
                                       &line)) {
    result = errno == EMSGSIZE ? LineRead::kTooLong : LineRead::kEnded;
  }
  // Copied straight from the line, with no temporary string left unwiped.
  Secret secret = result == LineRead::kLine ? Secret(line) : Secret();
  WipeString(&line);
  if (result == LineRead::kFailed) {
    throw Failure(std::string("standard input: ") + std::strerror(error));
  }
  if (result == LineRead::kTooLong) {
    throw Failure(what + " is too long (over " + std::to_string(kMaxSecretLineBytes) + " bytes)");
  }
  if (result == LineRead::kEnded) throw Failure("standard input ended before " + what);
  return secret;
}

}  // namespace sealtool
