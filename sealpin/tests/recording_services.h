// Message boxes and file dialogs as the dialog tests see them: recorded,
// never shown, so nothing modal blocks a test.
#ifndef SEALPIN_TESTS_RECORDING_SERVICES_H
#define SEALPIN_TESTS_RECORDING_SERVICES_H

#include <QString>

#include <vector>

#include "dialog_services.h"

class RecordingServices : public DialogServices {
 public:
  struct Shown {
    QString text;
    QString caption;
    Icon icon;
  };

  void ShowMessage(QWidget*, const QString& text, const QString& caption, Icon icon) override {
    shown.push_back({text, caption, icon});
  }
  QString ChooseFileToOpen(QWidget*, const QString& filter, const QString& suffix) override {
    last_filter = filter;
    last_suffix = suffix;
    return next_file;
  }

  std::vector<Shown> shown;
  QString next_file;  // empty: the user cancels
  QString last_filter;
  QString last_suffix;
};

#endif
