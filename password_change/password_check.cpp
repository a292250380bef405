/*
 * Checks a change-password form in a fixed order and returns the first check that fails: the
 * sample path, a one-time load of the sample, the old password against the PIN stored in the
 * sample, then the new password and its confirmation. The caller's sample_loaded flag carries the
 * load across calls, so later checks reuse the same record. Each typed password is held in a
 * WipedText, so it is zeroed on every return path. PasswordCheckText turns any result into the
 * message to show, with an empty string for kPassed.
 */
#include "password_check.h"

#include <cstring>
#include <utility>

#include "platform/secure_zero.h"
#include "sign_sample_file.h"

namespace {

// Wipes a password when the check is over, whatever its outcome.
class WipedText {
 public:
  explicit WipedText(std::string text) : text_(std::move(text)) {}
  // Copying is deleted so no second WipedText holds the same text past the wipe.
  WipedText(const WipedText&) = delete;
  WipedText& operator=(const WipedText&) = delete;
  ~WipedText() { platform::SecureZero(text_.data(), text_.size()); }
  const std::string& get() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

// kOldTooLong and kNewTooLong share one message; a value outside the enum falls through to the
// empty string.
const char* PasswordCheckText(PasswordCheck check) {
  switch (check) {
    case PasswordCheck::kPassed:
      return "";
    case PasswordCheck::kNoPath:
      return "请选择一个签名样本文件！";
    case PasswordCheck::kSampleUnreadable:
      return "读取签名样本失败，无法修改密码！";
    case PasswordCheck::kNoOldPassword:
      return "请输入旧密码！";
    case PasswordCheck::kOldTooLong:
    case PasswordCheck::kNewTooLong:
      return "密码过长，请重新输入！";
    case PasswordCheck::kOldWrong:
      return "旧密码错误，请重新输入！";
    case PasswordCheck::kNoNewPassword:
      return "请输入新密码！";
    case PasswordCheck::kNewHasZeroByte:
      return "密码不能含有零字节，请重新输入！";
    case PasswordCheck::kNewSameAsOld:
      return "新密码与旧密码不能相同，请重新输入！";
    case PasswordCheck::kNoConfirmation:
      return "请确认密码！";
    case PasswordCheck::kConfirmationDiffers:
      return "密码不一致，请重新输入！";
  }
  return "";
}

PasswordCheck CheckPasswordChange(const PasswordChangeTexts& texts, CSignSampleFile* sample,
                                  bool* sample_loaded, std::string* new_password) {
  const std::string path = texts.path();
  if (path.empty()) return PasswordCheck::kNoPath;
  // The flag is set only after a successful open, so a sample that failed to load is tried again
  // on the next call.
  if (!*sample_loaded) {
    if (sample->Open(path) != 0) return PasswordCheck::kSampleUnreadable;
    *sample_loaded = true;
  }
  const WipedText old_password(texts.old_password());
  if (old_password.get().empty()) return PasswordCheck::kNoOldPassword;
  if (old_password.get().size() > kMaxPasswordBytes) return PasswordCheck::kOldTooLong;
  const char* pin = sample->Record().PIN;
  // The stored PIN field need not end in a zero, so strnlen caps it at the field's size; since the
  // built string holds no zero byte, an old password containing one can never match.
  if (old_password.get() != std::string(pin, strnlen(pin, sizeof sample->Record().PIN))) {
    return PasswordCheck::kOldWrong;
  }
  const WipedText typed_new(texts.new_password());
  if (typed_new.get().empty()) return PasswordCheck::kNoNewPassword;
  if (typed_new.get().size() > kMaxPasswordBytes) return PasswordCheck::kNewTooLong;
  if (typed_new.get().find('\0') != std::string::npos) return PasswordCheck::kNewHasZeroByte;
  if (typed_new.get() == old_password.get()) return PasswordCheck::kNewSameAsOld;
  const WipedText confirmation(texts.confirmation());
  if (confirmation.get().empty()) return PasswordCheck::kNoConfirmation;
  if (confirmation.get() != typed_new.get()) return PasswordCheck::kConfirmationDiffers;
  // new_password may be null; it is written only when every check passes.
  if (new_password) *new_password = typed_new.get();
  return PasswordCheck::kPassed;
}
