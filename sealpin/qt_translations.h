// Qt's own texts in the user's language. Everything sealpin writes itself is
// Chinese; the standard buttons of its message boxes ("OK"), the file dialog
// ("Open", "Cancel") and the edits' context menus come from Qt, which speaks
// English unless its translation catalogue for the locale is loaded.
#ifndef SEALPIN_QT_TRANSLATIONS_H
#define SEALPIN_QT_TRANSLATIONS_H

class QCoreApplication;
class QLocale;

namespace sealpin {

// Loads Qt's catalogue "qtbase" for |locale| (its UI languages in order,
// e.g. qtbase_zh_CN.qm for zh_CN) from QLibraryInfo's translations folder
// (/usr/share/qt6/translations on Debian, package qt6-translations-l10n)
// and installs it in |app|, which owns it. Without one, the catalogue of
// the locale's language in its script's usual territory is taken (zh_SG
// gets zh_CN's, zh_HK gets zh_TW's). False, installing nothing, when there
// is neither: Qt's texts then stay English.
bool InstallQtTranslations(QCoreApplication* app, const QLocale& locale);

}  // namespace sealpin

#endif
