#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace sealpin {
namespace {

// The catalogue of QtCore, QtGui and QtWidgets; its file names are
// qtbase_<language>[_<territory>].qm.
constexpr char kQtBaseCatalogue[] = "qtbase";

bool Load(QTranslator* translator, const QLocale& locale) {
  return translator->load(locale, QLatin1String(kQtBaseCatalogue), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

}  // namespace

bool InstallQtTranslations(QCoreApplication* app, const QLocale& locale) {
  if (app == nullptr) return false;
  auto* translator = new QTranslator(app);
  // Qt ships Chinese as zh_CN and zh_TW only, with no plain "zh" to fall back
  // on: zh_SG or zh_HK would stay English. The language in its script's
  // usual territory (zh_CN for simplified, zh_TW for traditional) reads
  // right to those users.
  const QLocale by_script(locale.language(), locale.script(), QLocale::AnyTerritory);
  if ((!Load(translator, locale) && !Load(translator, by_script)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace sealpin
