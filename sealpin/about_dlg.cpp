/*
 * Builds the about box: the font is set before the generated layout so ApplyDialogUnits scales by
 * it, the icon is sized to its converted label, and OK accepts.
 */
#include "about_dlg.h"

#include <QIcon>

#include "dialog_units.h"
#include "program_icon.h"
#include "ui_about_dlg.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_ui(new Ui::CAboutDlg) {
  setFont(DialogFont());
  m_ui->setupUi(this);
  ApplyDialogUnits(this);
  m_ui->iconLabel->setPixmap(QIcon(ProgramIconPath()).pixmap(m_ui->iconLabel->size()));
  connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
}

CAboutDlg::~CAboutDlg() { delete m_ui; }
