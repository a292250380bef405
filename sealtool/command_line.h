// Options and operands of one sealtool command, and the two ways a command
// ends early: a usage error (exit status 2) and a failure (exit status 1).
#ifndef SEALTOOL_COMMAND_LINE_H
#define SEALTOOL_COMMAND_LINE_H

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace sealtool {

// Exit statuses, as conventional command-line programs use them.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The command line was wrong; main prints the message and a pointer to
// --help, and exits with kExitUsage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The command could not do its work; main prints the message and exits with
// kExitFailure.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One option a command accepts: "--name VALUE" (or "--name=VALUE") when
// |takes_value|, else the flag "--name".
struct OptionRule {
  std::string name;
  bool takes_value;
};

struct ParsedArgs {
  std::vector<std::string> operands;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  bool Has(const std::string& name) const {
    return flags.count(name) != 0 || values.count(name) != 0;
  }
  // The option's value, or |fallback| when it was not given.
  std::string Value(const std::string& name, const std::string& fallback = "") const;
  // The option's value as a 32-bit integer; a UsageError when it is not one.
  int IntValue(const std::string& name, int fallback) const;
};

// Parses |args| (the words after the command name). "--help" is always
// accepted as a flag. "--" ends the options; "-" alone is an operand (standard
// input or output). An option given twice keeps its last value. Unknown
// options, a missing value and a value given to a flag are UsageErrors.
ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<OptionRule>& rules);

// Throws a UsageError unless |args| has between |min| and |max| operands.
void ExpectOperands(const ParsedArgs& args, size_t min, size_t max);

}  // namespace sealtool

#endif
