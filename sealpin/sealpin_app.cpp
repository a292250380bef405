#include "sealpin_app.h"

#include <QIcon>

#include "program_icon.h"
#include "sealpin_dlg.h"

CSealpinApp::CSealpinApp(int& argc, char** argv) : QApplication(argc, argv) {
  // Named as the Windows program names its registry key; nothing is stored.
  setOrganizationName(QStringLiteral("应用程序向导生成的本地应用程序"));
  setApplicationName(QStringLiteral("Sealpin"));
  setWindowIcon(QIcon(ProgramIconPath()));
}

int CSealpinApp::InitInstance() {
  CSealpinDlg dialog;
  dialog.exec();
  return 0;
}
