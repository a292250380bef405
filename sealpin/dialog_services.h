// The dialog's way to the user outside its own window: message boxes and
// the file dialog. Tests put their own in place to see the messages and to
// choose files without a modal window blocking them.
#ifndef SEALPIN_DIALOG_SERVICES_H
#define SEALPIN_DIALOG_SERVICES_H

#include <QString>

class QWidget;

class DialogServices {
 public:
  enum class Icon { kNone, kInformation };

  virtual ~DialogServices() = default;
  // A modal message box owned by |owner| with an OK button.
  virtual void ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                           Icon icon) = 0;
  // A file-open dialog owned by |owner|; the chosen full path, or an empty
  // string when the user cancels.
  virtual QString ChooseFileToOpen(QWidget* owner, const QString& filter,
                                   const QString& default_suffix) = 0;
};

// Qt's message box and file dialog; lives as long as the program.
DialogServices& DefaultDialogServices();

#endif
