// CSealpinDlg: the password-change dialog (resource 102). It takes what the
// user types, checks it in a fixed order, and leaves all file and library
// work to CSignSampleFile; after a successful change it shows the sample's
// seal image in its CPictureEx.
//
// On Linux there is no system menu a program can extend, so the about box
// ("关于 Sealpin(&A)...") opens from the dialog's context menu and with F1.
// A password whose narrow form needs more than 20 bytes is refused with
// "密码过长，请重新输入！" (current password: right after the empty check;
// new password: right after its empty check), its text selected and focused.
// Passwords reach the sample as the bytes of their narrow form; the password
// fields cannot hold a zero character, which no sample password can contain.
#ifndef SEALPIN_SEALPIN_DLG_H
#define SEALPIN_SEALPIN_DLG_H

#include <QDialog>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fit_rect.h"
#include "sign_sample_file.h"

class CPictureEx;
class DialogServices;
class QLineEdit;
namespace sealpin {
class AnimationClock;
}
namespace Ui {
class CSealpinDlg;
}

class CSealpinDlg : public QDialog {
  Q_OBJECT

 public:
  // |services| (null: Qt's message box and file dialog) and |clock| (null:
  // the system clock) must outlive the dialog.
  explicit CSealpinDlg(DialogServices* services = nullptr, sealpin::AnimationClock* clock = nullptr,
                       QWidget* parent = nullptr);
  ~CSealpinDlg() override;

  // State, for tests.
  const CSignSampleFile& Sample() const { return *m_sample; }
  bool SampleLoaded() const { return m_sampleLoaded; }
  CPictureEx* Picture() const { return m_picture; }
  sealpin::PixelRect PictureRect() const { return m_pictureRect; }
  // Lets a test make encoding fail; forgets any sample read so far.
  void SetSampleEncoderForTesting(SampleEncoder encoder);

 public slots:
  void ShowAbout();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void OnBrowse();
  void OnChangePassword();
  int CheckInput();
  void ShowSealImage();
  // Fields from the controls (data exchange from the controls).
  void UpdateData();
  void Inform(const QString& text);
  void Report(const QString& text);
  // Where the focus goes after a refused check.
  enum class Focus { kStay, kMove, kSelectAll };
  // Shows |text| with the information icon, focuses |edit| as |focus| says
  // and returns -1.
  int Refuse(const QString& text, QLineEdit* edit, Focus focus);

  Ui::CSealpinDlg* m_ui;
  DialogServices* m_services;
  QString m_samplePath;
  CPictureEx* m_picture;
  sealpin::PixelRect m_pictureRect;
  std::vector<uint8_t> m_previewBlock;
  QString m_oldPassword;
  QString m_newPassword;
  QString m_confirmPassword;
  std::string m_checkedNewPassword;  // narrow, from the checks to the change
  std::unique_ptr<CSignSampleFile> m_sample;
  bool m_sampleLoaded = false;
  QIcon m_icon;
};

#endif
