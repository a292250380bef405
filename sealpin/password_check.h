// The checks before a password change, in their fixed order, without any
// user interface: the dialog and the command-line tool run the same
// sequence and differ only in how they ask for each text and how they word
// the outcome.
#ifndef SEALPIN_PASSWORD_CHECK_H
#define SEALPIN_PASSWORD_CHECK_H

#include <QString>

#include <functional>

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
  kNewSameAsOld,         // "新密码与旧密码不能相同，请重新输入！"
  kNoConfirmation,       // "请确认密码！"
  kConfirmationDiffers,  // "密码不一致，请重新输入！"
};

// Where the texts come from. Each is fetched once, when its first check is
// reached, so that a caller may ask for it only then (the dialog returns its
// fields, the command line prompts).
struct PasswordChangeTexts {
  std::function<QString()> path;
  std::function<QString()> old_password;
  std::function<QString()> new_password;
  std::function<QString()> confirmation;
};

// Runs the checks in this order: a path is given; the sample is read (only
// when |*sample_loaded| is false: |sample|->Open(path), and *sample_loaded
// becomes true on success); the current password is given, fits 20 narrow
// bytes and equals the record's PIN byte for byte; the new password is
// given, fits, and differs from the current one as typed (case-sensitive);
// the confirmation is given and equals the new password. Returns the first
// failure, or kPassed. When it returns kPassed, |*new_password| (if not null)
// holds the new password.
PasswordCheck CheckPasswordChange(const PasswordChangeTexts& texts, CSignSampleFile* sample,
                                  bool* sample_loaded, QString* new_password = nullptr);

#endif
