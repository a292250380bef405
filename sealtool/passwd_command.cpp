// passwd: the password tool's change on the command line. The checks, their
// order and the crash-safe rewrite are sealpin's own (CheckPasswordChange and
// CSignSampleFile); only the wording is the command line's, in English.
// Paths and passwords pass as the bytes the user gave, so passwd takes back
// every password that create accepts.
#include <cstdio>
#include <string>

#include "command.h"
#include "password_check.h"
#include "platform/secure_zero.h"
#include "secret_input.h"
#include "sign_sample_file.h"

namespace sealtool {

namespace {

// The dialog's messages, in English, by check.
const char* CheckText(PasswordCheck check) {
  // Both too-long results share one message. kPassed, like any value outside the enum, yields an
  // empty string.
  switch (check) {
    case PasswordCheck::kPassed:
      return "";
    case PasswordCheck::kNoPath:
      return "Please choose a signature sample file!";
    case PasswordCheck::kSampleUnreadable:
      return "Reading the signature sample failed, the password cannot be changed!";
    case PasswordCheck::kNoOldPassword:
      return "Please enter the old password!";
    case PasswordCheck::kOldTooLong:
    case PasswordCheck::kNewTooLong:
      return "The password is too long, please enter it again!";
    case PasswordCheck::kOldWrong:
      return "The old password is wrong, please enter it again!";
    case PasswordCheck::kNoNewPassword:
      return "Please enter the new password!";
    case PasswordCheck::kNewHasZeroByte:
      return "The password must not hold a zero byte, please enter it again!";
    case PasswordCheck::kNewSameAsOld:
      return "The new password must differ from the old one, please enter it again!";
    case PasswordCheck::kNoConfirmation:
      return "Please confirm the password!";
    case PasswordCheck::kConfirmationDiffers:
      return "The passwords differ, please enter them again!";
  }
  return "";
}

// CSignSampleFile's status texts, in English.
const char* StatusText(SampleStatus status) {
  // Serves only to prefix the failure of ChangePassword, where the sample's status names the step
  // that failed. kOk has no text.
  switch (status) {
    case kNotLoaded:
      return "No signature sample was given!";
    case kOk:
      return "";
    case kReadFailed:
      return "Reading the signature sample file failed!";
    case kParseFailed:
      return "Parsing the signature sample file failed!";
    case kBuildFailed:
      return "Building the signature sample failed!";
    case kWriteFailed:
      return "Writing the signature sample failed!";
  }
  return "";
}

int RunPasswd(const ParsedArgs& args) {
  // Accepts zero or one operand. With none, the path stays empty and is handed to the checks like
  // any other path.
  ExpectOperands(args, 0, 1);
  const std::string path = args.operands.empty() ? std::string() : args.operands[0];
  // A rewrite by renaming cannot replace standard input, so - is wrong usage for this command.
  if (path == "-") throw UsageError("the sample is rewritten in place, so it must be a file");
  SecretInput secrets(args.Has("pin-stdin"));
  // The checks copy what they keep and wipe it; the Secret wipes its own.
  const auto ask = [&secrets](const char* prompt, const char* what) {
    // Each call asks anew and returns a copy of the answer's text. The Secret itself ends with the
    // statement.
    return secrets.Ask(prompt, what).text();
  };
  // The four callbacks supply the path and each password only when CheckPasswordChange calls them.
  // They hold references to path and ask, which both live until this function returns.
  const PasswordChangeTexts texts = {
      [&path] { return path; },
      [&ask] { return ask("Current password: ", "the current password"); },
      [&ask] { return ask("New password: ", "the new password"); },
      [&ask] { return ask("New password again: ", "the new password's confirmation"); }};
  CSignSampleFile sample;
  bool loaded = false;
  std::string new_password;
  // On kPassed, the checks have filled sample and left in new_password the password to store.
  const PasswordCheck check = CheckPasswordChange(texts, &sample, &loaded, &new_password);
  // A missing path is wrong usage (exit 2); every other refusal is a failure (exit 1).
  if (check == PasswordCheck::kNoPath) throw UsageError(CheckText(check));
  if (check != PasswordCheck::kPassed) throw Failure(CheckText(check));
  // A nonzero result means the change failed.
  const int changed = sample.ChangePassword(new_password);
  // The password is wiped before the result is tested, so the copy is cleared on the failing path
  // too.
  platform::SecureZero(new_password.data(), new_password.size());
  if (changed != 0) {
    // The message names the failed step, for example "Writing the signature sample failed!
    // Changing the password failed!".
    throw Failure(std::string(StatusText(sample.Status())) + " Changing the password failed!");
  }
  // Whether this line reached standard output is checked afterwards by FinishOutput in
  // RunSealtool.
  std::puts("The password was changed.");
  return kExitOk;
}

}  // namespace

// The option list marks pin-stdin as a flag that takes no value.
Command PasswdCommand() {
  return {"passwd",
          "change the password of a signature sample",
          "Usage: sealtool passwd IN.sign [--pin-stdin]\n"
          "Changes the sample's password as sealpin does, with the same checks in the same\n"
          "order: the current password, the new one and the new one again, asked for\n"
          "without echo on a terminal, or read as three lines of standard input (always\n"
          "with --pin-stdin). Passwords take at most 20 bytes and are stored as typed.\n"
          "The file is replaced crash-safely: a new file is written unseen beside it and\n"
          "renamed over it, so the folder must be writable; owner, group and mode stay.\n"
          "A read-only sample, or one that has gone meanwhile, is not written.\n",
          {{"pin-stdin", false}},
          RunPasswd};
}

}  // namespace sealtool
