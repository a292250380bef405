// sealtool: signature samples, key devices and credentials from a shell,
// over libsealcore's public exports (as an integrator's program would use
// them), OpenSSL for showing certificates, the password-change library
// that sealpin uses too, and the stamping library for signed PDF documents,
// whose signers call the key and PKI libraries directly.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "entry.h"

namespace {

using sealtool::Command;

// SEALKIT_VERSION must expand to a string literal, because it is joined to its neighbours at
// compile time. --version prints this single line.
const char kVersionText[] = "sealtool (sealkit) " SEALKIT_VERSION "\n";

// Gathers the four command families in a fixed order: sample, codec, device, then stamp. --help
// lists them in the same order. Each family returns a fresh vector, so its commands are moved out
// rather than copied.
std::vector<Command> AllCommands() {
  std::vector<Command> all;
  for (auto family : {sealtool::SampleCommands, sealtool::CodecCommands, sealtool::DeviceCommands,
                      sealtool::StampCommands}) {
    for (Command& command : family()) all.push_back(std::move(command));
  }
  return all;
}

std::string Overview(const std::vector<Command>& commands) {
  std::string text =
      "Usage: sealtool COMMAND [ARGS...]\n"
      "       sealtool COMMAND --help\n"
      "       sealtool --help | --version\n"
      "Signature samples, key devices and credentials through libsealcore, and\n"
      "stamped, signed PDF documents.\n\n"
      "Commands:\n";
  for (const Command& command : commands) {
    std::string name = "  " + command.name;
    // Pads the name column to 16 characters. For example, "  export-image" is 14 characters and
    // gets two spaces, so every summary starts in column 17.
    name.resize(16, ' ');
    text += name + command.summary + "\n";
  }
  text +=
      "\nPasswords and PINs are never taken from the command line: they are asked for\n"
      "without echo on a terminal, or read one per line from standard input; a line\n"
      "of over 1024 bytes is refused as too long. Input files named on the command\n"
      "line must be regular files; - stands for standard input.\n"
      "Exit status: 0 success, 1 failure, 2 wrong usage.\n";
  return text;
}

// Standard output must have reached its file: a full disk or a closed pipe
// is a failure, not a success.
int FinishOutput(int status) {
  // fflush reports a failure of this last write, and ferror also catches one left by an earlier
  // write. Either case turns the given status into kExitFailure.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "sealtool: standard output: %s\n", std::strerror(errno));
    return sealtool::kExitFailure;
  }
  return status;
}

}  // namespace

int sealtool::RunSealtool(int argc, char** argv) {
  const std::vector<Command> commands = AllCommands();
  // A bare "sealtool" is wrong usage (exit 2), not a request for help.
  if (argc < 2) {
    std::fputs("sealtool: missing command\nTry 'sealtool --help'.\n", stderr);
    return sealtool::kExitUsage;
  }
  const std::string first = argv[1];
  // --help and --version count only as the first word. After a command name they go to that
  // command's own option parsing.
  if (first == "--help" || first == "-h") {
    std::fputs(Overview(commands).c_str(), stdout);
    return FinishOutput(sealtool::kExitOk);
  }
  if (first == "--version") {
    std::fputs(kVersionText, stdout);
    return FinishOutput(sealtool::kExitOk);
  }
  const Command* command = nullptr;
  // There is no break, so if two families listed the same name, the last entry would be the one
  // run.
  for (const Command& candidate : commands) {
    if (candidate.name == first) command = &candidate;
  }
  if (command == nullptr) {
    std::fprintf(stderr, "sealtool: unknown command '%s'\nTry 'sealtool --help'.\n", first.c_str());
    return sealtool::kExitUsage;
  }
  const std::vector<std::string> words(argv + 2, argv + argc);
  try {
    // Parsing errors and errors from the command itself reach the same handlers below. UsageError
    // maps to exit 2 and anything else to exit 1, each message prefixed with the command's name.
    sealtool::ParsedArgs args = sealtool::ParseArgs(words, command->options);
    if (args.Has("help")) {
      std::fputs(command->usage.c_str(), stdout);
      return FinishOutput(sealtool::kExitOk);
    }
    // The command's own status still passes through FinishOutput, so a command that succeeded but
    // whose output was lost exits 1.
    return FinishOutput(command->run(args));
  } catch (const sealtool::UsageError& error) {
    // Flushing first puts whatever the command already printed ahead of the error message when
    // both streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "sealtool: %s: %s\nTry 'sealtool %s --help'.\n", command->name.c_str(),
                 error.what(), command->name.c_str());
    return sealtool::kExitUsage;
  } catch (const sealtool::Failure& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "sealtool: %s: %s\n", command->name.c_str(), error.what());
    return sealtool::kExitFailure;
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "sealtool: %s: %s\n", command->name.c_str(), error.what());
    return sealtool::kExitFailure;
  }
}
