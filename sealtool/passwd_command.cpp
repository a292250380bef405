// passwd: the password tool's change on the command line. The checks, their
// order and the crash-safe rewrite are sealpin's own (CheckPasswordChange and
// CSignSampleFile); only the wording is the command line's, in English.
#include <QFile>
#include <QString>

#include <cstdio>

#include "command.h"
#include "password_check.h"
#include "platform/codepage.h"
#include "secret_input.h"
#include "sign_sample_file.h"

namespace sealtool {

namespace {

// The dialog's messages, in English, by check.
const char* CheckText(PasswordCheck check) {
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

// A typed secret in the user's code set, as the text a dialog field holds.
QString TypedText(const Secret& secret) {
  return QString::fromStdString(platform::NarrowToUtf8(secret.text()));
}

int RunPasswd(const ParsedArgs& args) {
  ExpectOperands(args, 0, 1);
  const std::string path = args.operands.empty() ? std::string() : args.operands[0];
  if (path == "-") throw UsageError("the sample is rewritten in place, so it must be a file");
  SecretInput secrets(args.Has("pin-stdin"));
  const auto ask = [&secrets](const char* prompt, const char* what) {
    return TypedText(secrets.Ask(prompt, what));
  };
  const PasswordChangeTexts texts = {
      [&path] { return QFile::decodeName(QByteArray::fromStdString(path)); },
      [&ask] { return ask("Current password: ", "the current password"); },
      [&ask] { return ask("New password: ", "the new password"); },
      [&ask] { return ask("New password again: ", "the new password's confirmation"); }};
  CSignSampleFile sample;
  bool loaded = false;
  QString new_password;
  const PasswordCheck check = CheckPasswordChange(texts, &sample, &loaded, &new_password);
  if (check == PasswordCheck::kNoPath) throw UsageError(CheckText(check));
  if (check != PasswordCheck::kPassed) throw Failure(CheckText(check));
  if (sample.ChangePassword(new_password) != 0) {
    throw Failure(std::string(StatusText(sample.Status())) + " Changing the password failed!");
  }
  std::puts("The password was changed.");
  return kExitOk;
}

}  // namespace

Command PasswdCommand() {
  return {"passwd",
          "change the password of a signature sample",
          "Usage: sealtool passwd IN.sign [--pin-stdin]\n"
          "Changes the sample's password as sealpin does, with the same checks in the same\n"
          "order: the current password, the new one and the new one again, asked for\n"
          "without echo on a terminal, or read as three lines of standard input (always\n"
          "with --pin-stdin). Passwords take at most 20 bytes. The file is replaced\n"
          "crash-safely: a new file is written beside it and renamed over it.\n",
          {{"pin-stdin", false}},
          RunPasswd};
}

}  // namespace sealtool
