#include "secret_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "command_line.h"
#include "platform/secure_zero.h"
#include "platform/terminal.h"

namespace sealtool {

namespace {

// One line of standard input, read a byte at a time so that nothing behind
// the line is consumed. False when the input ends before any byte.
bool ReadPlainLine(std::string* line) {
  line->clear();
  line->reserve(256);
  bool any = false;
  for (;;) {
    char c = 0;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Failure(std::string("standard input: ") + std::strerror(errno));
    if (n == 0) break;
    any = true;
    if (c == '\n') break;
    line->push_back(c);
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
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
  bool ok = interactive_ ? platform::ReadSecretLine(STDIN_FILENO, STDERR_FILENO, prompt, &line)
                         : ReadPlainLine(&line);
  Secret secret(line);
  WipeString(&line);
  if (!ok) throw Failure("standard input ended before " + what);
  return secret;
}

}  // namespace sealtool
