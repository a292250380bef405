/*
 * Runs the password-change dialog. The constructor builds the form, caps and filters the three
 * password edits, and routes every child's key events through eventFilter so that Enter is
 * swallowed. Browsing picks a sample path, clears the password fields and the picture, and marks
 * the sample as not yet read. Changing the password first copies the edits into the fields
 * (UpdateData). It then passes the texts to CheckPasswordChange, which fills m_checkedNewPassword.
 * Only on a pass does the sample re-encode and write itself, after which the record's image is
 * copied into m_previewBlock and shown.
 */
#include "sealpin_dlg.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <algorithm>

#include "about_dlg.h"
#include "dialog_services.h"
#include "dialog_units.h"
#include "password_check.h"
#include "picture_ex.h"
#include "platform/codepage.h"
#include "platform/secure_zero.h"
#include "program_icon.h"
#include "ui_sealpin_dlg.h"

namespace {

const QString kCaption = QStringLiteral("签名样本");
const QString kAboutItem = QStringLiteral("关于 Sealpin(&A)...");
// Caps the characters typed, not bytes: in the narrow form a character may take more than one
// byte, so the byte limit still has to be checked after conversion.
constexpr int kMaxPasswordChars = 20;

// What the record holds for the text of a field: its narrow form, whole, so
// that the checks see its real length.
std::string ToNarrow(const QString& text) {
  // The UTF-8 copy is wiped before it is freed, so only the returned narrow string still holds the
  // text.
  QByteArray utf8 = text.toUtf8();
  std::string narrow = platform::Utf8ToNarrow(std::string_view(utf8.constData(), utf8.size()));
  platform::SecureZero(utf8.data(), static_cast<size_t>(utf8.size()));
  return narrow;
}

// True only for a key press of Return or the keypad's Enter; events of any other type are never
// cast to QKeyEvent.
bool IsEnterKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// m_previewBlock starts as SEALCORE_IMAGE_SIZE zero bytes and never changes size; ShowSealImage
// clamps each image length to it.
CSealpinDlg::CSealpinDlg(DialogServices* services, sealpin::AnimationClock* clock, QWidget* parent)
    : QDialog(parent),
      m_ui(new Ui::CSealpinDlg),
      m_services(services ? services : &DefaultDialogServices()),
      m_previewBlock(SEALCORE_IMAGE_SIZE, 0),
      m_sample(std::make_unique<CSignSampleFile>()),
      m_icon(ProgramIconPath()) {
  // Set before setupUi so that the form's widgets inherit the font.
  setFont(DialogFont());
  m_ui->setupUi(this);
  ApplyDialogUnits(this);
  // Group boxes are transparent frames in Windows; here they are widgets and
  // must lie under the controls they frame, or they would take their clicks.
  for (QGroupBox* group : findChildren<QGroupBox*>()) group->lower();

  m_picture = m_ui->picture;
  if (clock) m_picture->SetClock(clock);
  for (QLineEdit* edit :
       {m_ui->oldPasswordEdit, m_ui->newPasswordEdit, m_ui->confirmPasswordEdit}) {
    edit->setMaxLength(kMaxPasswordChars);
    // No sample password can hold a zero byte, so the field cannot either.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^\\x{0}]*")), edit));
  }
  // Enter must never end the dialog, whichever control has the focus.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  setWindowIcon(m_icon);
  // Taken once, after setupUi and ApplyDialogUnits; ShowSealImage fits every image into this
  // rectangle, so later resizes of the picture do not change it.
  m_pictureRect = {0, 0, m_picture->width(), m_picture->height()};

  connect(m_ui->browseButton, &QPushButton::clicked, this, &CSealpinDlg::OnBrowse);
  connect(m_ui->changeButton, &QPushButton::clicked, this, &CSealpinDlg::OnChangePassword);
  m_ui->pathEdit->setFocus();
}

// Only m_ui is deleted here; the widgets it points to are children of the dialog and go with
// QDialog's destructor.
CSealpinDlg::~CSealpinDlg() { delete m_ui; }

// Installed on every child that exists at construction; returning true for Enter drops the key
// before the focused widget or QDialog's default-button handling can act on it. Widgets created
// later are not filtered.
bool CSealpinDlg::eventFilter(QObject* watched, QEvent* event) {
  if (IsEnterKey(event)) return true;
  return QDialog::eventFilter(watched, event);
}

// Reached when the dialog itself gets the key: Enter is accepted and dropped, F1 opens the about
// box, and every other key goes to QDialog.
void CSealpinDlg::keyPressEvent(QKeyEvent* event) {
  if (IsEnterKey(event)) {
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_F1) {
    ShowAbout();
    return;
  }
  QDialog::keyPressEvent(event);  // Escape ends the dialog.
}

// The menu lives on the stack and exec blocks until it closes, so its action exists only for this
// call.
void CSealpinDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(kAboutItem, this, &CSealpinDlg::ShowAbout);
  menu.exec(event->globalPos());
}

void CSealpinDlg::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

// Must run before the checks, which read only these fields and never the edits.
void CSealpinDlg::UpdateData() {
  m_samplePath = m_ui->pathEdit->text();
  m_oldPassword = m_ui->oldPasswordEdit->text();
  m_newPassword = m_ui->newPasswordEdit->text();
  m_confirmPassword = m_ui->confirmPasswordEdit->text();
}

// Inform uses the information icon and Report uses none; both use the same caption.
void CSealpinDlg::Inform(const QString& text) {
  m_services->ShowMessage(this, text, kCaption, DialogServices::Icon::kInformation);
}

void CSealpinDlg::Report(const QString& text) {
  m_services->ShowMessage(this, text, kCaption, DialogServices::Icon::kNone);
}

// An empty path means the dialog was cancelled, and nothing changes. Otherwise the old passwords
// and picture are cleared, and m_sampleLoaded is set false so that the next check reads the file
// again.
void CSealpinDlg::OnBrowse() {
  const QString path =
      m_services->ChooseFileToOpen(this, QStringLiteral("签名样本(*.sign)"), QStringLiteral("ext"));
  if (path.isEmpty()) return;
  m_samplePath = path;
  m_ui->pathEdit->setText(path);
  m_ui->oldPasswordEdit->clear();
  m_ui->newPasswordEdit->clear();
  m_ui->confirmPasswordEdit->clear();
  m_picture->Clear();
  m_picture->StartShow();
  update();
  m_picture->update();
  m_sampleLoaded = false;
}

// |edit| is touched only when |focus| is not kStay, so callers pass null together with kStay.
int CSealpinDlg::Refuse(const QString& text, QLineEdit* edit, Focus focus) {
  Inform(text);
  if (focus == Focus::kSelectAll) edit->selectAll();  // also keeps the caret in view
  if (focus != Focus::kStay) edit->setFocus();
  return -1;
}

// Returns 0 only for kPassed, and -1 after showing the check's text for every other outcome. The
// texts are passed as functions, so a field is converted only if CheckPasswordChange calls for it;
// the path uses the file-system encoding and the passwords their narrow form.
int CSealpinDlg::CheckInput() {
  UpdateData();
  const PasswordChangeTexts texts = {
      [this] { return QFile::encodeName(m_samplePath).toStdString(); },
      [this] { return ToNarrow(m_oldPassword); }, [this] { return ToNarrow(m_newPassword); },
      [this] { return ToNarrow(m_confirmPassword); }};
  const PasswordCheck check =
      CheckPasswordChange(texts, m_sample.get(), &m_sampleLoaded, &m_checkedNewPassword);
  // The text is taken for every outcome, kPassed included, but it is shown only on refusal.
  const QString text = QString::fromUtf8(PasswordCheckText(check));
  switch (check) {
    case PasswordCheck::kPassed:
      return 0;
    case PasswordCheck::kNoPath:
    case PasswordCheck::kSampleUnreadable:
      // Problems with the path or the file have no password field to point at, so the focus stays
      // where it is.
      return Refuse(text, nullptr, Focus::kStay);
    case PasswordCheck::kNoOldPassword:
      return Refuse(text, m_ui->oldPasswordEdit, Focus::kMove);
    case PasswordCheck::kOldTooLong:
    case PasswordCheck::kOldWrong:
      return Refuse(text, m_ui->oldPasswordEdit, Focus::kSelectAll);
    case PasswordCheck::kNoNewPassword:
      return Refuse(text, m_ui->newPasswordEdit, Focus::kMove);
    case PasswordCheck::kNewTooLong:
    case PasswordCheck::kNewHasZeroByte:
    case PasswordCheck::kNewSameAsOld:
      return Refuse(text, m_ui->newPasswordEdit, Focus::kSelectAll);
    case PasswordCheck::kNoConfirmation:
      return Refuse(text, m_ui->confirmPasswordEdit, Focus::kMove);
    case PasswordCheck::kConfirmationDiffers:
      return Refuse(text, m_ui->confirmPasswordEdit, Focus::kSelectAll);
  }
  // Reached only for a value outside the listed cases; it is refused without a message.
  return -1;
}

void CSealpinDlg::OnChangePassword() {
  // The checked password is wiped and cleared on every path, pass or fail, so it never outlives
  // this call; on success this happens before Report opens its message box.
  const bool passed = CheckInput() == 0;
  const int changed = passed ? m_sample->ChangePassword(m_checkedNewPassword) : -1;
  platform::SecureZero(m_checkedNewPassword.data(), m_checkedNewPassword.size());
  m_checkedNewPassword.clear();
  if (!passed) return;
  // changed is 0 only when the sample was both encoded and written; on failure, the sample's
  // status text comes before the failure message.
  if (changed == 0) {
    Report(QStringLiteral("修改密码成功！"));
    ShowSealImage();
  } else {
    Report(QString::fromStdString(m_sample->GetErrorText()) + QStringLiteral(" 修改密码失败！"));
  }
}

// Replaces the whole sample object, so the next check has to read the file again.
void CSealpinDlg::SetSampleEncoderForTesting(SampleEncoder encoder) {
  m_sample = std::make_unique<CSignSampleFile>(encoder);
  m_sampleLoaded = false;
}

void CSealpinDlg::ShowSealImage() {
  const SignInfoRecord& record = m_sample->Record();
  // ImageLength comes from the file, and the clamp keeps the copy inside m_previewBlock. For
  // example, -5 copies nothing, and any value above SEALCORE_IMAGE_SIZE copies just
  // SEALCORE_IMAGE_SIZE bytes.
  const int32_t length =
      std::clamp<int32_t>(record.ImageLength, 0, static_cast<int32_t>(m_previewBlock.size()));
  std::copy(record.Image, record.Image + length, m_previewBlock.begin());
  m_picture->Clear();
  m_picture->LoadFromGlobal(m_previewBlock, static_cast<uint32_t>(length));
  m_picture->SetFitRect(m_pictureRect);
  m_picture->StartShow();
  update();
  m_picture->update();
}
