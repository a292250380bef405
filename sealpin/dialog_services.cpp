/*
 * Puts Qt's modal QMessageBox and QFileDialog behind DialogServices. The single instance is a
 * function-local static.
 */
#include "dialog_services.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

class QtDialogServices : public DialogServices {
 public:
  void ShowMessage(QWidget* owner, const QString& text, const QString& caption,
                   Icon icon) override {
    // kNone maps to QMessageBox::NoIcon.
    QMessageBox box(icon == Icon::kInformation ? QMessageBox::Information : QMessageBox::NoIcon,
                    caption, text, QMessageBox::Ok, owner);
    box.exec();
  }

  QString ChooseFileToOpen(QWidget* owner, const QString& filter,
                           const QString& default_suffix) override {
    QFileDialog dialog(owner, QString(), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(default_suffix);
    // A cancelled dialog, or one with no selection, gives an empty string; an accepted one gives
    // the first selected path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
  }
};

}  // namespace

DialogServices& DefaultDialogServices() {
  static QtDialogServices services;
  return services;
}
