// Passwords and PINs for sealtool: never from the command line. With a
// terminal on standard input each is asked for with a prompt (on standard
// error) and read without echo; otherwise, or with --pin-stdin, each is one
// line of standard input, in the order the command asks for them.
#ifndef SEALTOOL_SECRET_INPUT_H
#define SEALTOOL_SECRET_INPUT_H

#include <cstddef>
#include <string>

namespace sealtool {

// The longest line taken as a secret. The longest password or PIN that
// sealcore and the key devices hold is far shorter; the bound keeps a
// mistaken input (a file, /dev/zero) from being read without end.
constexpr size_t kMaxSecretLineBytes = 1024;

// A secret text, wiped when it goes.
class Secret {
 public:
  Secret() = default;
  explicit Secret(const std::string& text) : text_(text) {}
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  ~Secret();

  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  void Wipe();
  std::string text_;
};

class SecretInput {
 public:
  // |force_stdin|: --pin-stdin was given.
  explicit SecretInput(bool force_stdin);

  // True when secrets come from a terminal.
  bool interactive() const { return interactive_; }

  // Asks for one secret. |prompt| is shown on a terminal ("Password: ");
  // |what| names it ("the password") in the Failure when standard input
  // ends first, and in the Failure "... is too long (over 1024 bytes)" when
  // the line holds more than kMaxSecretLineBytes bytes before its line end:
  // reading stops there, and on a terminal the rest of the line is
  // discarded. Secrets are wiped from every buffer they pass through.
  Secret Ask(const std::string& prompt, const std::string& what);

 private:
  bool interactive_;
};

}  // namespace sealtool

#endif
