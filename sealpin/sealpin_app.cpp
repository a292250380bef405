#include "sealpin_app.h"

#include <QIcon>
#include <QLocale>

#include "program_icon.h"
#include "qt_translations.h"
#include "sealpin_dlg.h"

CSealpinApp::CSealpinApp(int& argc, char** argv) : QApplication(argc, argv) {
  // Named as the Windows program names its registry key; nothing is stored.
  setOrganizationName(QStringLiteral("应用程序向导生成的本地应用程序"));
  setApplicationName(QStringLiteral("Sealpin"));
  setWindowIcon(QIcon(ProgramIconPath()));
  // Without a catalogue for the locale Qt's own texts stay English; the
  // program works all the same.
  sealpin::InstallQtTranslations(this, QLocale::system());
}

int CSealpinApp::InitInstance() {
  CSealpinDlg dialog;
  dialog.exec();
  return 0;
}
