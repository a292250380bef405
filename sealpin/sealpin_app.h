// CSealpinApp: start-up of the password tool. It loads Qt's translations for
// the user's locale (qt_translations.h), so that standard buttons and the
// file dialog speak the user's language, and shows the dialog modally; the
// program ends when the dialog closes.
#ifndef SEALPIN_SEALPIN_APP_H
#define SEALPIN_SEALPIN_APP_H

#include <QApplication>

class CSealpinApp : public QApplication {
  Q_OBJECT

 public:
  CSealpinApp(int& argc, char** argv);
  // Runs the dialog; returns the program's exit code (0: the dialog's own
  // result is not used).
  int InitInstance();
};

#endif
