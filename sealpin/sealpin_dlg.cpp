#include "sealpin_dlg.h"

#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

#include "about_dlg.h"
#include "dialog_services.h"
#include "dialog_units.h"
#include "password_check.h"
#include "picture_ex.h"
#include "program_icon.h"
#include "sign_sample_file.h"
#include "ui_sealpin_dlg.h"

namespace {

const QString kCaption = QStringLiteral("签名样本");
const QString kAboutItem = QStringLiteral("关于 Sealpin(&A)...");
constexpr int kMaxPasswordChars = 20;

bool IsEnterKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

CSealpinDlg::CSealpinDlg(DialogServices* services, sealpin::AnimationClock* clock, QWidget* parent)
    : QDialog(parent),
      m_ui(new Ui::CSealpinDlg),
      m_services(services ? services : &DefaultDialogServices()),
      m_previewBlock(SEALCORE_IMAGE_SIZE, 0),
      m_sample(std::make_unique<CSignSampleFile>()),
      m_icon(ProgramIconPath()) {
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
  }
  // Enter must never end the dialog, whichever control has the focus.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  setWindowIcon(m_icon);
  m_pictureRect = {0, 0, m_picture->width(), m_picture->height()};

  connect(m_ui->browseButton, &QPushButton::clicked, this, &CSealpinDlg::OnBrowse);
  connect(m_ui->changeButton, &QPushButton::clicked, this, &CSealpinDlg::OnChangePassword);
  m_ui->pathEdit->setFocus();
}

CSealpinDlg::~CSealpinDlg() { delete m_ui; }

bool CSealpinDlg::eventFilter(QObject* watched, QEvent* event) {
  if (IsEnterKey(event)) return true;
  return QDialog::eventFilter(watched, event);
}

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

void CSealpinDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(kAboutItem, this, &CSealpinDlg::ShowAbout);
  menu.exec(event->globalPos());
}

void CSealpinDlg::ShowAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CSealpinDlg::UpdateData() {
  m_samplePath = m_ui->pathEdit->text();
  m_oldPassword = m_ui->oldPasswordEdit->text();
  m_newPassword = m_ui->newPasswordEdit->text();
  m_confirmPassword = m_ui->confirmPasswordEdit->text();
}

void CSealpinDlg::Inform(const QString& text) {
  m_services->ShowMessage(this, text, kCaption, DialogServices::Icon::kInformation);
}

void CSealpinDlg::Report(const QString& text) {
  m_services->ShowMessage(this, text, kCaption, DialogServices::Icon::kNone);
}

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

int CSealpinDlg::Refuse(const QString& text, QLineEdit* edit, Focus focus) {
  Inform(text);
  if (focus == Focus::kSelectAll) edit->selectAll();  // also keeps the caret in view
  if (focus != Focus::kStay) edit->setFocus();
  return -1;
}

int CSealpinDlg::CheckInput() {
  UpdateData();
  const PasswordChangeTexts texts = {
      [this] { return m_samplePath; }, [this] { return m_oldPassword; },
      [this] { return m_newPassword; }, [this] { return m_confirmPassword; }};
  const QString too_long_text = QStringLiteral("密码过长，请重新输入！");
  switch (CheckPasswordChange(texts, m_sample.get(), &m_sampleLoaded)) {
    case PasswordCheck::kPassed:
      return 0;
    case PasswordCheck::kNoPath:
      return Refuse(QStringLiteral("请选择一个签名样本文件！"), nullptr, Focus::kStay);
    case PasswordCheck::kSampleUnreadable:
      return Refuse(QStringLiteral("读取签名样本失败，无法修改密码！"), nullptr, Focus::kStay);
    case PasswordCheck::kNoOldPassword:
      return Refuse(QStringLiteral("请输入旧密码！"), m_ui->oldPasswordEdit, Focus::kMove);
    case PasswordCheck::kOldTooLong:
      return Refuse(too_long_text, m_ui->oldPasswordEdit, Focus::kSelectAll);
    case PasswordCheck::kOldWrong:
      return Refuse(QStringLiteral("旧密码错误，请重新输入！"), m_ui->oldPasswordEdit,
                    Focus::kSelectAll);
    case PasswordCheck::kNoNewPassword:
      return Refuse(QStringLiteral("请输入新密码！"), m_ui->newPasswordEdit, Focus::kMove);
    case PasswordCheck::kNewTooLong:
      return Refuse(too_long_text, m_ui->newPasswordEdit, Focus::kSelectAll);
    case PasswordCheck::kNewSameAsOld:
      return Refuse(QStringLiteral("新密码与旧密码不能相同，请重新输入！"), m_ui->newPasswordEdit,
                    Focus::kSelectAll);
    case PasswordCheck::kNoConfirmation:
      return Refuse(QStringLiteral("请确认密码！"), m_ui->confirmPasswordEdit, Focus::kMove);
    case PasswordCheck::kConfirmationDiffers:
      return Refuse(QStringLiteral("密码不一致，请重新输入！"), m_ui->confirmPasswordEdit,
                    Focus::kSelectAll);
  }
  return -1;
}

void CSealpinDlg::OnChangePassword() {
  if (CheckInput() != 0) return;
  if (m_sample->ChangePassword(m_newPassword) == 0) {
    Report(QStringLiteral("修改密码成功！"));
    ShowSealImage();
  } else {
    Report(m_sample->GetErrorText() + QStringLiteral(" 修改密码失败！"));
  }
}

void CSealpinDlg::ShowSealImage() {
  const SignInfoRecord& record = m_sample->Record();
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
