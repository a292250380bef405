// The checks before a password change, in their fixed order, without any
// user interface: the dialog and the command-line tool run the same
// sequence and differ only in how they ask for each text and how they word
// the outcome. Texts are byte strings in the user's narrow code set (the
// path as the file system takes it, the passwords as the record holds
// them), so a password is compared and stored exactly as typed.
#ifndef PASSWORD_CHANGE_PASSWORD_CHECK_H
#define PASSWORD_CHANGE_PASSWORD_CHECK_H

#include <functional>
#include <string>

class CSignSampleFile;

// The outcome: kPassed, or the first check that failed.
enum class PasswordCheck {
  kPassed,
  kNoPath,               // "请选择一个签名样本文件！"
  kSampleUnreadable,     // "读取签名样本失败，无法修改密码！"
  kNoOldPassword,        // "请输入旧密码！"
  kOldTooLong,           // "密码过长，请重新输入！"
  kOldWrong,             // "旧密码错误，请重新输入！"
  kNoNewPassword,        // "请输入新密码！"
  kNewTooLong,           // "密码过长，请重新输入！"
  kNewHasZeroByte,       // "密码不能含有零字节，请重新输入！"
  kNewSameAsOld,         // "新密码与旧密码不能相同，请重新输入！"
  kNoConfirmation,       // "请确认密码！"
  kConfirmationDiffers,  // "密码不一致，请重新输入！"
};

// The dialog's message for |check| (UTF-8), as in the comments above; empty
// for kPassed.
const char* PasswordCheckText(PasswordCheck check);

// Where the texts come from. Each is fetched once, when its first check is
// reached, so that a caller may ask for it only then (the dialog returns its
// fields, the command line prompts).
struct PasswordChangeTexts {
  std::function<std::string()> path;
  std::function<std::string()> old_password;
  std::function<std::string()> new_password;
  std::function<std::string()> confirmation;
};

// Runs the checks in this order: a path is given; the sample is read (only
// when |*sample_loaded| is false: |sample|->Open(path), and *sample_loaded
// becomes true on success); the current password is given, fits 20 bytes
// and equals the record's PIN byte for byte (a zero byte in it can never
// match); the new password is given, fits 20 bytes, holds no zero byte, and
// differs from the current one byte for byte; the confirmation is given and
// equals the new password. Returns the first failure, or kPassed. When it
// returns kPassed, |*new_password| (if not null) holds the new password.
PasswordCheck CheckPasswordChange(const PasswordChangeTexts& texts, CSignSampleFile* sample,
                                  bool* sample_loaded, std::string* new_password = nullptr);

#endif
