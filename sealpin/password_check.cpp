/*
 * Runs the password-change checks in a fixed order. Each text is fetched only when its check is
 * reached, and the first failure returns at once, so later texts are never asked for.
 */
#include "password_check.h"

#include <cstring>

#include "sign_sample_file.h"

PasswordCheck CheckPasswordChange(const PasswordChangeTexts& texts, CSignSampleFile* sample,
                                  bool* sample_loaded, QString* new_password) {
  const QString path = texts.path();
  if (path.isEmpty()) return PasswordCheck::kNoPath;
  // A failed Open leaves the flag false, so the next call reads the sample again; after a success,
  // repeated calls skip the read.
  if (!*sample_loaded) {
    if (sample->Open(path) != 0) return PasswordCheck::kSampleUnreadable;
    *sample_loaded = true;
  }
  const QString old_password = texts.old_password();
  if (old_password.isEmpty()) return PasswordCheck::kNoOldPassword;
  bool too_long = false;
  const QByteArray old_narrow = PasswordToNarrow(old_password, &too_long);
  if (too_long) return PasswordCheck::kOldTooLong;
  // The typed password is compared in its narrow form, byte for byte, against the record's PIN.
  if (std::strcmp(old_narrow.constData(), sample->Record().PIN) != 0) {
    return PasswordCheck::kOldWrong;
  }
  const QString typed_new = texts.new_password();
  if (typed_new.isEmpty()) return PasswordCheck::kNoNewPassword;
  // Only the length flag matters here; the narrow bytes are dropped, and the typed QString is what
  // is compared and handed back.
  PasswordToNarrow(typed_new, &too_long);
  if (too_long) return PasswordCheck::kNewTooLong;
  if (typed_new == old_password) return PasswordCheck::kNewSameAsOld;
  const QString confirmation = texts.confirmation();
  if (confirmation.isEmpty()) return PasswordCheck::kNoConfirmation;
  if (confirmation != typed_new) return PasswordCheck::kConfirmationDiffers;
  if (new_password) *new_password = typed_new;
  return PasswordCheck::kPassed;
}
