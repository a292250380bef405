/*
 * Turns a command's words into operands, option values and flags, checked against the command's
 * OptionRule list. Values can be read back as text or as checked integers. ParseArgs runs once per
 * command, and the command then queries the ParsedArgs and calls ExpectOperands. Bad input
 * anywhere throws a UsageError.
 */
#include "command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace sealtool {

std::string ParsedArgs::Value(const std::string& name, const std::string& fallback) const {
  auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

int ParsedArgs::IntValue(const std::string& name, int fallback) const {
  auto it = values.find(name);
  if (it == values.end()) return fallback;
  const std::string& text = it->second;
  char* end = nullptr;
  // errno is cleared first because strtol sets it only on overflow, so ERANGE afterwards means the
  // text was out of long's range.
  errno = 0;
  long value = std::strtol(text.c_str(), &end, 10);
  // The empty check is needed because strtol leaves end at the start, whose '\0' would pass.
  // "12abc" fails on *end. The INT bounds catch values that long holds but int does not.
  if (text.empty() || *end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    throw UsageError("--" + name + " needs a whole number, not '" + text + "'");
  }
  return static_cast<int>(value);
}

ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<OptionRule>& rules) {
  ParsedArgs parsed;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // A one-character word such as "-" is an operand, and after "--" every word is.
    if (options_ended || word.size() < 2 || word[0] != '-') {
      parsed.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    if (word.compare(0, 2, "--") != 0) throw UsageError("unknown option '" + word + "'");
    std::string name = word.substr(2);
    std::string value;
    bool has_inline_value = false;
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      has_inline_value = true;
    }
    if (name == "help" && !has_inline_value) {
      parsed.flags.insert(name);
      continue;
    }
    const OptionRule* rule = nullptr;
    for (const OptionRule& candidate : rules) {
      // When two rules share a name, the last match wins.
      if (candidate.name == name) rule = &candidate;
    }
    if (rule == nullptr) throw UsageError("unknown option '--" + name + "'");
    if (!rule->takes_value) {
      if (has_inline_value) throw UsageError("option '--" + name + "' takes no value");
      parsed.flags.insert(name);
      continue;
    }
    if (!has_inline_value) {
      if (i + 1 >= args.size()) throw UsageError("option '--" + name + "' needs a value");
      value = args[++i];
    }
    parsed.values[name] = value;
  }
  return parsed;
}

void ExpectOperands(const ParsedArgs& args, size_t min, size_t max) {
  if (args.operands.size() < min) throw UsageError("missing operand");
  if (args.operands.size() > max) {
    // operands[max] is the first surplus operand.
    throw UsageError("unexpected operand '" + args.operands[max] + "'");
  }
}

}  // namespace sealtool
