// Qt's standard dialogs of the program in Chinese, in a real X server
// (started by CTest through xvfb-run) with LANG=zh_CN.UTF-8: the program's
// own start-up (CSealpinApp) loads Qt's translations, the dialog opens its
// real message box and file dialog, and their buttons must read as a
// Chinese user expects. Each is grabbed from the server and saved as a PNG
// for a person to look at.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <map>

#include "sealpin_app.h"
#include "sealpin_dlg.h"

namespace {

using Buttons = std::map<QDialogButtonBox::StandardButton, QString>;

// "role=text" lines, for comparing and for a readable failure.
QStringList Describe(const Buttons& buttons) {
  QStringList lines;
  for (const auto& [role, text] : buttons) {
    lines << QStringLiteral("%1=%2").arg(static_cast<int>(role), 0, 16).arg(text);
  }
  return lines;
}

// What a modal dialog showed while it was open.
struct Seen {
  bool found = false;
  Buttons buttons;
  int enabled_buttons = 0;
  int least_glyph_pixels = 0;  // over the enabled buttons, as the server drew them
  bool saved = false;
};

int DarkPixels(const QImage& image, const QRect& area) {
  int dark = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 110) ++dark;
    }
  }
  return dark;
}

// The fewest dark pixels on any of |areas| in |image|.
int LeastDark(const QImage& image, const QList<QRect>& areas) {
  int least = INT_MAX;
  for (const QRect& area : areas) least = std::min(least, DarkPixels(image, area));
  return areas.isEmpty() ? 0 : least;
}

// Runs inside the modal dialog's own event loop: notes its buttons, saves
// what the server shows as |png|, and always closes the dialog, so a
// failed look never leaves the test waiting on it.
void LookAndClose(const QString& png, Seen* seen) {
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr) return;
  seen->found = true;
  auto* box = dialog->findChild<QDialogButtonBox*>();
  if (box != nullptr && QTest::qWaitForWindowExposed(dialog)) {
    QList<QRect> enabled;  // a disabled button's text is grey, not dark
    for (QAbstractButton* button : box->buttons()) {
      seen->buttons[box->standardButton(button)] = button->text();
      if (button->isEnabled())
        enabled << QRect(button->mapTo(dialog, QPoint(0, 0)), button->size());
    }
    seen->enabled_buttons = static_cast<int>(enabled.size());
    // The file dialog lists its folder from a thread of its own: the
    // picture waits for the sample to be listed.
    auto* files = dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    auto listed = [files] { return !files || files->model()->rowCount(files->rootIndex()) > 0; };
    QImage shot;
    // The window's first paint reaches the server through the event loop.
    if (!QTest::qWaitFor(
            [&] {
              if (!listed()) return false;
              shot = dialog->screen()->grabWindow(dialog->winId()).toImage();
              return LeastDark(shot, enabled) > 10;
            },
            10000)) {
      qWarning("the buttons' glyphs did not appear");
    }
    seen->least_glyph_pixels = LeastDark(shot, enabled);
    seen->saved = QDir().mkpath(QStringLiteral(SEALPIN_ARTEFACT_DIR)) &&
                  shot.save(QStringLiteral(SEALPIN_ARTEFACT_DIR "/") + png);
    qInfo("screenshot: %s/%s", SEALPIN_ARTEFACT_DIR, qPrintable(png));
  }
  dialog->done(QDialog::Rejected);
}

// Clicks |button| of |dlg|, which opens a modal dialog, and looks at it.
Seen OpenAndLook(CSealpinDlg* dlg, const char* button, const QString& png) {
  Seen seen;
  QTimer::singleShot(0, dlg, [&seen, png] { LookAndClose(png, &seen); });
  QTest::mouseClick(dlg->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
  return seen;
}

}  // namespace

Q_DECLARE_METATYPE(Buttons)

class StandardDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void dialogsSpeakChinese_data();
  void dialogsSpeakChinese();
};

void StandardDialogsTest::initTestCase() {
  QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
           "run through xvfb-run with QT_QPA_PLATFORM=xcb");
  QVERIFY2(QLocale::system().name() == QStringLiteral("zh_CN"),
           "run with LANG=zh_CN.UTF-8 and LC_ALL, LC_MESSAGES and LANGUAGE unset or empty");
}

void StandardDialogsTest::dialogsSpeakChinese_data() {
  QTest::addColumn<QByteArray>("button");  // the dialog's button that opens it
  QTest::addColumn<QString>("png");
  QTest::addColumn<Buttons>("expected");
  // Pressing "修改密码" with nothing chosen is answered by a message box.
  QTest::newRow("message box") << QByteArray("changeButton")
                               << QStringLiteral("sealpin_message_box_zh.png")
                               << Buttons{{QDialogButtonBox::Ok, QStringLiteral("确定")}};
  QTest::newRow("file dialog") << QByteArray("browseButton")
                               << QStringLiteral("sealpin_file_dialog_zh.png")
                               << Buttons{{QDialogButtonBox::Open, QStringLiteral("打开(&O)")},
                                          {QDialogButtonBox::Cancel, QStringLiteral("取消")}};
}

void StandardDialogsTest::dialogsSpeakChinese() {
  QFETCH(QByteArray, button);
  QFETCH(QString, png);
  QFETCH(Buttons, expected);
  // The file dialog opens in the working folder: one with a sample in it.
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QFile sample(dir.filePath(QStringLiteral("公司印章.sign")));
  QVERIFY(sample.open(QIODevice::WriteOnly));
  sample.close();
  const QString before = QDir::currentPath();
  QVERIFY(QDir::setCurrent(dir.path()));

  CSealpinDlg dlg;  // Qt's own message box and file dialog
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  const Seen seen = OpenAndLook(&dlg, button.constData(), png);
  QDir::setCurrent(before);

  QVERIFY2(seen.found, "no modal dialog opened");
  QCOMPARE(Describe(seen.buttons), Describe(expected));
  QVERIFY(seen.enabled_buttons > 0);
  QVERIFY2(seen.least_glyph_pixels > 10, "an enabled button shows no glyphs");
  QVERIFY(seen.saved);
}

// The program's own start-up, translations and all, rather than QTEST_MAIN's
// plain QApplication.
int main(int argc, char** argv) {
  CSealpinApp app(argc, argv);
  StandardDialogsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "standard_dialogs_test.moc"
