// One sealtool command: its name, its help and the function that runs it.
#ifndef SEALTOOL_COMMAND_H
#define SEALTOOL_COMMAND_H

#include <string>
#include <vector>

#include "command_line.h"
#include "file_io.h"

namespace sealtool {

struct Command {
  std::string name;
  std::string summary;  // one line for "sealtool --help"
  std::string usage;    // the "sealtool NAME --help" text
  std::vector<OptionRule> options;
  // Runs the command; returns an exit status, or throws UsageError/Failure.
  int (*run)(const ParsedArgs& args);
};

// What --force asks of WriteOutput, for every command that writes a file.
inline Overwrite OverwriteOf(const ParsedArgs& args) {
  return args.Has("force") ? Overwrite::kReplace : Overwrite::kRefuse;
}

// The commands, by family.
std::vector<Command> SampleCommands();  // create, show, passwd, export-image, export-cert
std::vector<Command> CodecCommands();   // cipher, b64, sm3
std::vector<Command> DeviceCommands();  // token, pfx
std::vector<Command> StampCommands();   // stamp
// passwd, over the password-change library that sealpin uses too.
Command PasswdCommand();

}  // namespace sealtool

#endif
