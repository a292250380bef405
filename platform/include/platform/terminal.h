// Reading a secret from the user's terminal without showing it.
//
// Windows programs read passwords from edit controls in password mode; a
// command-line program on POSIX switches the terminal's echo off for the one
// line it reads, and must switch it back on whatever happens meanwhile. A
// console program on Windows does the same with the console's input mode.
#ifndef SEALKIT_PLATFORM_TERMINAL_H
#define SEALKIT_PLATFORM_TERMINAL_H

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// True when |fd| is a terminal; on Windows, a console (NUL, a character
// device too, is none, and neither are the pipes of terminals such as
// mintty).
bool IsTerminal(int fd);

// |text| with every control byte (below 0x20, and 0x7F) in caret notation
// ("^J", "^["), as terminals echo them, so that text from a file cannot
// move the cursor or forge lines; other bytes pass unchanged.
std::string CaretNotation(std::string_view text);

// ReadSecretLine writes |prompt| to |prompt_fd|, reads one line from the
// terminal |fd| with echo switched off, and stores it in |*line| without its
// line end ("\n", or "\r\n"). The line end the user typed is echoed as a
// plain "\n" to |prompt_fd|, so the next output starts on a new line.
//
// At most |max_length| bytes are kept: on the first byte past them reading
// stops, and the rest of what was typed is discarded with the terminal's
// unread input, so that none of it reaches the next program to read the
// terminal (a shell would run it as a command).
//
// The terminal's previous settings come back before the call returns, and
// also when SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGTSTP arrives while the
// line is read: the signal then takes its usual course (a SIGTSTP stops the
// process with echo on, and echo goes off again when it continues).
//
// On Windows |fd| is the console's input: echo goes off with
// SetConsoleMode, the line is read as UTF-16 (ReadConsoleW) and stored in
// the ANSI code page (a character it lacks becomes '?'), |max_length|
// counts those bytes, Ctrl-Z ends the input as end of file does, and a
// console control handler (SetConsoleCtrlHandler) gives the console its mode
// back when Ctrl-C, Ctrl-Break or the console's closing ends the process.
//
// Returns true when a line was read. Returns false when |fd| is not a
// terminal (errno ENOTTY), its settings cannot be changed, the line is
// longer than |max_length| (errno EMSGSIZE, |*line| empty) or the input ends
// before a line end (end of file: |*line| holds what was typed, errno 0).
// Bytes read are wiped from internal buffers before the call returns;
// |*line| is given room for |max_length| bytes at the start, so it never
// moves and leaves no copy of the secret behind.
bool ReadSecretLine(int fd, int prompt_fd, const std::string& prompt, size_t max_length,
                    std::string* line);

}  // namespace platform

#endif
