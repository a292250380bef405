// Loading Qt's own translations, without a display: which catalogue a
// locale gets, and the texts Qt's standard buttons and file dialog then
// show. The expected texts are the words a reader of each language uses,
// written out here, not read from the catalogues.
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTest>
#include <QTranslator>

#include "qt_translations.h"

namespace {

// Qt's texts as its widgets ask for them: the standard buttons through the
// platform theme, the file dialog's accept button through QFileDialog.
QString QtText(const char* context, const char* source) {
  return QCoreApplication::translate(context, source);
}

}  // namespace

class QtTranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void catalogueFollowsTheLocale_data();
  void catalogueFollowsTheLocale();
  void cleanup();
};

void QtTranslationsTest::catalogueFollowsTheLocale_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QString>("catalogue");  // empty: none loaded
  QTest::addColumn<QString>("ok");
  QTest::addColumn<QString>("cancel");
  QTest::addColumn<QString>("open");
  struct Case {
    const char* row;
    const char* locale;
    const char* catalogue;
    const char* ok;
    const char* cancel;
    const char* open;
  };
  static const Case kCases[] = {
      {"simplified Chinese, mainland", "zh_CN", "qtbase_zh_CN.qm", "确定", "取消", "打开(&O)"},
      {"simplified Chinese, Singapore: the mainland's catalogue", "zh_SG", "qtbase_zh_CN.qm",
       "确定", "取消", "打开(&O)"},
      {"traditional Chinese, Taiwan", "zh_TW", "qtbase_zh_TW.qm", "確定", "取消", "開啟(&O)"},
      {"traditional Chinese, Hong Kong: Taiwan's catalogue", "zh_HK", "qtbase_zh_TW.qm", "確定",
       "取消", "開啟(&O)"},
      {"German: the language's catalogue", "de_AT", "qtbase_de.qm", "OK", "Abbrechen", "&Öffnen"},
      {"C locale: none", "C", "", "OK", "Cancel", "&Open"},
      {"Swahili, which Qt does not ship: none", "sw_KE", "", "OK", "Cancel", "&Open"},
  };
  for (const Case& c : kCases) {
    QTest::newRow(c.row) << QString::fromUtf8(c.locale) << QString::fromUtf8(c.catalogue)
                         << QString::fromUtf8(c.ok) << QString::fromUtf8(c.cancel)
                         << QString::fromUtf8(c.open);
  }
}

void QtTranslationsTest::catalogueFollowsTheLocale() {
  QFETCH(QString, locale);
  QFETCH(QString, catalogue);
  QFETCH(QString, ok);
  QFETCH(QString, cancel);
  QFETCH(QString, open);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!catalogue.isEmpty()) {
    QVERIFY2(QFile::exists(folder + QLatin1Char('/') + catalogue),
             "Qt's translations are missing (scripts/setup installs qt6-translations-l10n)");
  }
  auto* app = QCoreApplication::instance();
  const bool loaded = sealpin::InstallQtTranslations(app, QLocale(locale));
  QCOMPARE(loaded, !catalogue.isEmpty());
  const auto installed = app->findChildren<QTranslator*>();
  QCOMPARE(installed.size(), loaded ? 1 : 0);  // a failed load leaves nothing behind
  if (loaded) QCOMPARE(installed[0]->filePath(), folder + QLatin1Char('/') + catalogue);
  QCOMPARE(QtText("QPlatformTheme", "OK"), ok);
  QCOMPARE(QtText("QPlatformTheme", "Cancel"), cancel);
  QCOMPARE(QtText("QFileDialog", "&Open"), open);
}

// Each case starts with Qt's texts in English.
void QtTranslationsTest::cleanup() {
  auto* app = QCoreApplication::instance();
  for (QTranslator* translator : app->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
}

QTEST_GUILESS_MAIN(QtTranslationsTest)
#include "qt_translations_test.moc"
