// CAboutDlg: the about box (resource 100).
#ifndef SEALPIN_ABOUT_DLG_H
#define SEALPIN_ABOUT_DLG_H

#include <QDialog>

namespace Ui {
class CAboutDlg;
}

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  ~CAboutDlg() override;

 private:
  // The generated form, created in the constructor and deleted in the destructor.
  Ui::CAboutDlg* m_ui;
};

#endif
