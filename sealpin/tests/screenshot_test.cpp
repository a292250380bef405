// The dialog in a real X server (started by CTest through xvfb-run) after a
// successful change, with its seal shown: the window is grabbed from the
// server and saved as a PNG for a person to look at, and the picture area
// and a Chinese label are checked not to be blank.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "gif_fixture.h"
#include "picture_ex.h"
#include "recording_services.h"
#include "sample_fixture.h"
#include "sealpin_dlg.h"

namespace {

// Pixels of |area| that are clearly red, and the number of distinct colours.
struct AreaStats {
  int red = 0;
  int dark = 0;
  int colours = 0;
  int total = 0;
};

AreaStats Stats(const QImage& image, const QRect& area) {
  AreaStats s;
  QSet<QRgb> seen;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      seen.insert(p);
      if (qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90) ++s.red;
      if (qGray(p) < 110) ++s.dark;
      ++s.total;
    }
  }
  s.colours = seen.size();
  return s;
}

}  // namespace

class ScreenshotTest : public QObject {
  Q_OBJECT

 private slots:
  void dialogAfterSuccessfulChange();
};

void ScreenshotTest::dialogAfterSuccessfulChange() {
  QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
           "run through xvfb-run with QT_QPA_PLATFORM=xcb");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("seal.sign"));
  auto record = fixture::MakeRecord("Li Lei", "old-pin", fixture::MakeSealGif(120));
  fixture::WriteFile(path, fixture::EncodeSample(*record));

  RecordingServices services;
  services.next_file = path;
  CSealpinDlg dlg(&services);
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("browseButton")), Qt::LeftButton);
  QTest::keyClicks(dlg.findChild<QLineEdit*>(QStringLiteral("oldPasswordEdit")), "old-pin");
  QTest::keyClicks(dlg.findChild<QLineEdit*>(QStringLiteral("newPasswordEdit")), "new-pin");
  QTest::keyClicks(dlg.findChild<QLineEdit*>(QStringLiteral("confirmPasswordEdit")), "new-pin");
  QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("changeButton")), Qt::LeftButton);
  QCOMPARE(services.shown.size(), size_t{1});
  QCOMPARE(services.shown[0].text, QStringLiteral("修改密码成功！"));

  const QRect picture(dlg.Picture()->mapTo(&dlg, QPoint(0, 0)), dlg.Picture()->size());
  auto* label = dlg.findChild<QLabel*>(QStringLiteral("sampleLabel"));
  const QRect label_area(label->mapTo(&dlg, QPoint(0, 0)), label->size());
  QImage shot;
  // The repaint reaches the server through the event loop; wait for it.
  QTRY_VERIFY_WITH_TIMEOUT(
      (shot = dlg.screen()->grabWindow(dlg.winId()).toImage(), Stats(shot, picture).red > 0),
      10000);
  QVERIFY(QDir().mkpath(QStringLiteral(SEALPIN_ARTEFACT_DIR)));
  const QString png = QStringLiteral(SEALPIN_ARTEFACT_DIR "/sealpin_dialog.png");
  QVERIFY(shot.save(png));
  qInfo("screenshot: %s", qPrintable(png));

  const AreaStats seal = Stats(shot, picture);
  QVERIFY2(seal.red * 20 > seal.total, "less than 5% of the picture area is the seal's red");
  QVERIFY(seal.colours >= 2);
  const AreaStats text = Stats(shot, label_area);
  QVERIFY2(text.dark > 10, "the label \"签名样本：\" shows no glyphs");
}

QTEST_MAIN(ScreenshotTest)
#include "screenshot_test.moc"
