// The dialog driven through its real widgets on the offscreen platform, with
// message boxes and the file dialog recorded by RecordingServices and
// samples made and read through libsealcore.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <memory>

#include "about_dlg.h"
#include "dialog_units.h"
#include "gif_fixture.h"
#include "picture_ex.h"
#include "recording_services.h"
#include "sample_fixture.h"
#include "sealpin_dlg.h"
#include "sign_sample_file.h"
#include "stepping_clock.h"

using fixture::Bytes;
using Icon = DialogServices::Icon;

namespace {

// The edits accept up to 20 characters, and these seven fit, but at three UTF-8 bytes each they
// make 21 bytes, so the "too long" rows get past the edit and reach the dialog's own length check.
const QString kSevenHan = QStringLiteral("一二三四五六七");  // 21 bytes in UTF-8

// The dialog and handles to its controls.
struct Dialog {
  // Members are built in declaration order: services exists before dlg takes its address, and the
  // control pointers below are looked up only once the dialog is built. Show runs after all of
  // them.
  explicit Dialog(sealpin::AnimationClock* clock = nullptr) : dlg(&services, clock) { Show(); }
  RecordingServices services;
  CSealpinDlg dlg;
  // Each handle is found by object name, so a renamed control leaves its pointer null.
  QLineEdit* path = dlg.findChild<QLineEdit*>(QStringLiteral("pathEdit"));
  QLineEdit* old_pw = dlg.findChild<QLineEdit*>(QStringLiteral("oldPasswordEdit"));
  QLineEdit* new_pw = dlg.findChild<QLineEdit*>(QStringLiteral("newPasswordEdit"));
  QLineEdit* confirm = dlg.findChild<QLineEdit*>(QStringLiteral("confirmPasswordEdit"));
  QPushButton* browse = dlg.findChild<QPushButton*>(QStringLiteral("browseButton"));
  QPushButton* change = dlg.findChild<QPushButton*>(QStringLiteral("changeButton"));

  void Show() {
    dlg.show();
    // A window that is never exposed is only reported here; the test using the dialog goes on.
    if (!QTest::qWaitForWindowExposed(&dlg)) qWarning("dialog not exposed");
  }
  // Key by key, as typed; characters without a key of their own (Chinese)
  // arrive as key events that carry their text, as an input method sends.
  static void Type(QLineEdit* edit, const QString& text) {
    // Clearing first makes Type replace the field's text rather than add to it.
    edit->clear();
    for (QChar ch : text) {
      // ASCII characters go through keyClick, which maps a char to its key; everything else needs
      // the text-carrying events below.
      if (ch.unicode() < 0x80) {
        QTest::keyClick(edit, ch.toLatin1());
      } else {
        QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      }
    }
  }
  void Browse(const QString& file) {
    services.next_file = file;
    QTest::mouseClick(browse, Qt::LeftButton);
  }
  // Types the three passwords and presses "修改密码"; returns the messages
  // shown by that press.
  std::vector<RecordingServices::Shown> Change(const QString& old_text, const QString& new_text,
                                               const QString& confirm_text) {
    Type(old_pw, old_text);
    Type(new_pw, new_text);
    Type(confirm, confirm_text);
    // Counting the messages recorded before the press lets the return hold only those this press
    // added. For example, with two messages already recorded and one new, the result holds just
    // the third.
    const size_t before = services.shown.size();
    QTest::mouseClick(change, Qt::LeftButton);
    return {services.shown.begin() + static_cast<long>(before), services.shown.end()};
  }
};

// PIN is a zero-terminated char array, so fromUtf8 reads it up to the first zero.
QString Pin(const SignInfoRecord& record) { return QString::fromUtf8(record.PIN); }

}  // namespace

// Each test slot gets a fresh temporary directory from init, so samples written by one test never
// reach another.
class SealpinDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void layoutFollowsTheDialogTemplate();
  void checkOrder_data();
  void checkOrder();
  void readFailureReadsAgainOnNextPress();
  void successfulChangesRewriteTheSample();
  void pathEditedByHandKeepsTheSampleRead();
  void failedWriteLeavesTheOldFile();
  void failedBuildLeavesTheOldFile();
  void passwordFieldsHoldNoZeroCharacter();
  void browseClearsPasswordsAndPicture();
  void animatedSealPlaysUntilTheNextBrowse();
  void enterNeverClosesTheDialog();
  void aboutBoxFromHelpKey();

 private:
  // Writes an encoded sample under name in the test's directory, for user "Li Lei" with the given
  // PIN and the shared seal image, and returns its path.
  QString MakeSample(const QString& name, const std::string& pin);

  // Held by pointer so init can replace it for each test; the previous directory goes with its
  // QTemporaryDir.
  std::unique_ptr<QTemporaryDir> m_dir;
  // Made once, on the first init, and reused by every later test.
  Bytes m_seal;
};

void SealpinDlgTest::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  // The 96-pixel seal GIF shows up later as an image size of 96 x 96.
  if (m_seal.empty()) m_seal = fixture::MakeSealGif(96);
}

QString SealpinDlgTest::MakeSample(const QString& name, const std::string& pin) {
  const QString path = m_dir->filePath(name);
  auto record = fixture::MakeRecord("Li Lei", pin, m_seal);
  fixture::WriteFile(path, fixture::EncodeSample(*record));
  return path;
}

void SealpinDlgTest::layoutFollowsTheDialogTemplate() {
  Dialog d;
  // Every expected geometry is given in dialog units and turned into pixels with base units from
  // the dialog's own font.
  const QSize base = DialogBaseUnits(d.dlg.font());
  QVERIFY(base.width() > 0 && base.height() > 0);
  QCOMPARE(d.dlg.windowTitle(), QStringLiteral("签名样本密码修改工具"));
  QCOMPARE(d.dlg.size(), DialogUnitsToPixels(QRect(0, 0, 267, 133), base).size());
  const struct {
    const char* name;
    const char* text;
    QRect dlu;
  } controls[] = {
      {"sampleLabel", "签名样本：", {11, 13, 41, 8}},
      {"pathEdit", "", {53, 10, 174, 14}},
      {"browseButton", "...", {231, 10, 17, 14}},
      {"oldPasswordLabel", "当前密码：", {11, 56, 41, 8}},
      {"oldPasswordEdit", "", {53, 52, 91, 14}},
      {"newPasswordLabel", "新密码：", {11, 74, 41, 8}},
      {"newPasswordEdit", "", {53, 70, 91, 14}},
      {"confirmPasswordLabel", "确认新密码：", {11, 92, 41, 8}},
      {"confirmPasswordEdit", "", {53, 88, 91, 14}},
      {"changeButton", "修改密码", {94, 107, 50, 14}},
      {"pictureFrame", "", {161, 50, 87, 62}},
      {"picture", "", {161, 54, 87, 58}},
      {"passwordGroup", "密码修改：", {7, 37, 145, 89}},
      {"pictureGroup", "签名图片：", {155, 37, 105, 89}},
  };
  // Widgets that are not labels, push buttons or group boxes are compared against empty text.
  for (const auto& c : controls) {
    auto* widget = d.dlg.findChild<QWidget*>(QString::fromLatin1(c.name));
    QVERIFY2(widget, c.name);
    QCOMPARE(widget->geometry(), DialogUnitsToPixels(c.dlu, base));
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* button = qobject_cast<QPushButton*>(widget)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) text = group->title();
    QCOMPARE(text, QString::fromUtf8(c.text));
  }
  // Each password edit takes at most 20 characters and hides what is typed; the path edit shows
  // its text.
  for (QLineEdit* edit : {d.old_pw, d.new_pw, d.confirm}) {
    QCOMPARE(edit->maxLength(), 20);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
  }
  QCOMPARE(d.path->echoMode(), QLineEdit::Normal);
  // Neither button is default or auto-default, so Enter in the dialog presses neither;
  // enterNeverClosesTheDialog depends on this.
  QVERIFY(!d.change->isDefault() && !d.change->autoDefault());
  QVERIFY(!d.browse->isDefault() && !d.browse->autoDefault());

  // Tab order: from the path edit round the focus chain.
  QStringList order;
  // The walk follows nextInFocusChain until it returns to the path edit, keeping only widgets that
  // take Tab focus, so labels and group boxes drop out.
  QWidget* w = d.path;
  do {
    if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
    w = w->nextInFocusChain();
  } while (w != d.path);
  QCOMPARE(order, (QStringList{"pathEdit", "browseButton", "oldPasswordEdit", "newPasswordEdit",
                               "confirmPasswordEdit", "changeButton"}));
  // PictureRect starts at the origin and takes the picture control's pixel size, so it is relative
  // to the control, not the dialog.
  QCOMPARE(d.dlg.PictureRect(),
           (sealpin::PixelRect{0, 0, DialogUnitsToPixels(QRect(161, 54, 87, 58), base).width(),
                               DialogUnitsToPixels(QRect(161, 54, 87, 58), base).height()}));
}

// Each row ends in exactly one message, the first check that fails, with focus on the named
// widget; selected says whether that edit's whole text is then selected.
void SealpinDlgTest::checkOrder_data() {
  QTest::addColumn<QString>("file");  // "", "missing", "garbage" or "sample"
  QTest::addColumn<QString>("oldText");
  QTest::addColumn<QString>("newText");
  QTest::addColumn<QString>("confirmText");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("focus");
  QTest::addColumn<bool>("selected");
  const QString noPath = QStringLiteral("请选择一个签名样本文件！");
  const QString readFailed = QStringLiteral("读取签名样本失败，无法修改密码！");
  const QString tooLong = QStringLiteral("密码过长，请重新输入！");
  const QString wrong = QStringLiteral("旧密码错误，请重新输入！");
  QTest::newRow("all empty") << ""
                             << ""
                             << ""
                             << "" << noPath << "changeButton" << false;
  QTest::newRow("no path") << ""
                           << "old-pin"
                           << "n1"
                           << "n1" << noPath << "changeButton" << false;
  QTest::newRow("file missing") << "missing"
                                << "old-pin"
                                << "n1"
                                << "n1" << readFailed << "changeButton" << false;
  QTest::newRow("not a sample") << "garbage"
                                << ""
                                << ""
                                << "" << readFailed << "changeButton" << false;
  QTest::newRow("current empty") << "sample"
                                 << ""
                                 << "n1"
                                 << "n1" << QStringLiteral("请输入旧密码！") << "oldPasswordEdit"
                                 << false;
  // Empty new fields do not matter here: the current password is compared with the sample's before
  // the new ones are looked at.
  QTest::newRow("current wrong; new fields not looked at")
      << "sample"
      << "wrong"
      << ""
      << "" << wrong << "oldPasswordEdit" << true;
  // The comparison with the stored PIN is case-sensitive.
  QTest::newRow("current differs in case") << "sample"
                                           << "OLD-PIN"
                                           << "n1"
                                           << "n1" << wrong << "oldPasswordEdit" << true;
  // A current password that is too long gets the length message, not the wrong-password one, so
  // length is checked first.
  QTest::newRow("current too long") << "sample" << kSevenHan << "n1"
                                    << "n1" << tooLong << "oldPasswordEdit" << true;
  QTest::newRow("new empty") << "sample"
                             << "old-pin"
                             << ""
                             << "n1" << QStringLiteral("请输入新密码！") << "newPasswordEdit"
                             << false;
  QTest::newRow("new too long") << "sample"
                                << "old-pin" << kSevenHan << kSevenHan << tooLong
                                << "newPasswordEdit" << true;
  // The confirmation matches here, so only the same-as-old rule can refuse this row.
  QTest::newRow("new equals current, confirmation too")
      << "sample"
      << "old-pin"
      << "old-pin"
      << "old-pin" << QStringLiteral("新密码与旧密码不能相同，请重新输入！") << "newPasswordEdit"
      << true;
  QTest::newRow("confirmation empty")
      << "sample"
      << "old-pin"
      << "n1"
      << "" << QStringLiteral("请确认密码！") << "confirmPasswordEdit" << false;
  QTest::newRow("confirmation differs in case")
      << "sample"
      << "old-pin"
      << "n1"
      << "N1" << QStringLiteral("密码不一致，请重新输入！") << "confirmPasswordEdit" << true;
}

void SealpinDlgTest::checkOrder() {
  QFETCH(QString, file);
  QFETCH(QString, oldText);
  QFETCH(QString, newText);
  QFETCH(QString, confirmText);
  QFETCH(QString, message);
  QFETCH(QString, focus);
  QFETCH(bool, selected);
  // Both files are written for every row; missing.sign never is, so the directory should always
  // hold exactly two files.
  const QString sample = MakeSample("a.sign", "old-pin");
  const Bytes before = fixture::ReadFile(sample);
  // 500 bytes of filler that the decoder is expected to refuse.
  fixture::WriteFile(m_dir->filePath("garbage.sign"), Bytes(500, 0x42));
  Dialog d;
  if (file == "sample") d.Browse(sample);
  if (file == "missing") d.Browse(m_dir->filePath("missing.sign"));
  if (file == "garbage") d.Browse(m_dir->filePath("garbage.sign"));

  const auto shown = d.Change(oldText, newText, confirmText);
  QCOMPARE(shown.size(), size_t{1});
  QCOMPARE(shown[0].text, message);
  QCOMPARE(shown[0].caption, QStringLiteral("签名样本"));
  // Every refusal uses the information icon and the caption "签名样本".
  QVERIFY(shown[0].icon == Icon::kInformation);
  QVERIFY(d.dlg.focusWidget());
  QCOMPARE(d.dlg.focusWidget()->objectName(), focus);
  if (selected) {
    auto* edit = qobject_cast<QLineEdit*>(d.dlg.focusWidget());
    QVERIFY(edit && edit->hasSelectedText());
    QCOMPARE(edit->selectionLength(), edit->text().size());
  }
  // A refusal leaves the sample unchanged byte for byte.
  QVERIFY(fixture::ReadFile(sample) == before);
  // Hidden files are listed too, so any file left behind by the attempt would raise the count
  // above two.
  QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
  // No picture is drawn after a refusal.
  QVERIFY(!d.dlg.Picture()->Player().SurfaceReady());
}

// While no sample is loaded, each press reads the file again, so its status follows the file as it
// changes between presses.
void SealpinDlgTest::readFailureReadsAgainOnNextPress() {
  Dialog d;
  const QString later = m_dir->filePath("later.sign");
  d.Browse(later);
  auto shown = d.Change("old-pin", "n1", "n1");
  QCOMPARE(shown.at(0).text, QStringLiteral("读取签名样本失败，无法修改密码！"));
  QVERIFY(!d.dlg.SampleLoaded());
  QCOMPARE(d.dlg.Sample().Status(), kReadFailed);
  // 64 zero bytes can be read but not decoded, which moves the status from read failure to parse
  // failure.
  fixture::WriteFile(later, Bytes(64, 0));
  shown = d.Change("old-pin", "n1", "n1");
  QCOMPARE(shown.at(0).text, QStringLiteral("读取签名样本失败，无法修改密码！"));
  QCOMPARE(d.dlg.Sample().Status(), kParseFailed);
  // later.sign gets the bytes of a valid sample with PIN "old-pin".
  fixture::WriteFile(later, fixture::ReadFile(MakeSample("a.sign", "old-pin")));
  // An empty current password is refused only after the read, so this message proves the sample
  // was loaded this time.
  shown = d.Change("", "n1", "n1");
  QCOMPARE(shown.at(0).text, QStringLiteral("请输入旧密码！"));
  QVERIFY(d.dlg.SampleLoaded());
}

void SealpinDlgTest::successfulChangesRewriteTheSample() {
  const QString path = MakeSample("a.sign", "old-pin");
  // Decoded before any change so that every field but the PIN can be compared after the rewrite.
  const auto original = fixture::DecodeSample(fixture::ReadFile(path));
  QVERIFY(original);
  const qint64 old_size = QFileInfo(path).size();
  Dialog d;
  d.Browse(path);
  QCOMPARE(d.path->text(), path);
  // The filter passed to the file service restricts the choice to .sign files.
  QCOMPARE(d.services.last_filter, QStringLiteral("签名样本(*.sign)"));

  // A longer password makes the sample longer than the buffer it was read
  // into, so the buffer grows until the encoder accepts it.
  const QString first = QStringLiteral("a-new-password-of-20");
  // first is 20 characters, the edits' limit.
  auto shown = d.Change("old-pin", first, first);
  QCOMPARE(shown.size(), size_t{1});
  QCOMPARE(shown[0].text, QStringLiteral("修改密码成功！"));
  // Success uses no icon, unlike the refusals.
  QVERIFY(shown[0].icon == Icon::kNone);
  QVERIFY(QFileInfo(path).size() > old_size);

  const auto written = fixture::DecodeSample(fixture::ReadFile(path));
  QVERIFY(written);
  QCOMPARE(Pin(*written), first);
  QCOMPARE(QString::fromUtf8(written->UserName), QString::fromUtf8(original->UserName));
  QCOMPARE(written->ImageLength, original->ImageLength);
  // Whole buffers are compared, not just the used lengths; both records were zeroed before
  // decoding, so unused bytes match too.
  QVERIFY(std::memcmp(written->Image, original->Image, SEALCORE_IMAGE_SIZE) == 0);
  QCOMPARE(written->CertLength, original->CertLength);
  QVERIFY(std::memcmp(written->Cert, original->Cert, SEALCORE_CERT_SIZE) == 0);
  QCOMPARE(written->CertType, original->CertType);
  QCOMPARE(written->ImageWidth, original->ImageWidth);
  QCOMPARE(written->ImageHeight, original->ImageHeight);

  // The seal is shown, scaled into the control, and the fields are kept.
  const sealpin::PicturePlayer& player = d.dlg.Picture()->Player();
  QVERIFY(player.SurfaceReady());
  QCOMPARE(player.ImageSize(), QSize(96, 96));
  QVERIFY(player.FitRect() == d.dlg.PictureRect());
  QCOMPARE(player.SurfaceSnapshot().pixel(48, 48), 0xFFFF0000u);  // the star's centre
  // The password fields keep their text after success; only a new browse clears them.
  QCOMPARE(d.old_pw->text(), QStringLiteral("old-pin"));
  QVERIFY(d.dlg.SampleLoaded());

  // The old password no longer opens it; the new one does.
  const Bytes after_first = fixture::ReadFile(path);
  shown = d.Change("old-pin", "third", "third");
  QCOMPARE(shown.at(0).text, QStringLiteral("旧密码错误，请重新输入！"));
  QVERIFY(fixture::ReadFile(path) == after_first);
  // A Chinese password checks that a non-ASCII PIN survives encoding and decoding.
  const QString second = QStringLiteral("密码二");
  shown = d.Change(first, second, second);
  QCOMPARE(shown.at(0).text, QStringLiteral("修改密码成功！"));
  QCOMPARE(Pin(*fixture::DecodeSample(fixture::ReadFile(path))), second);
  // Only a.sign remains, so no temporary file outlived the two writes.
  QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Typing a new path does not read a new sample: the second change goes to a, which was read by
// browsing, and b stays untouched.
void SealpinDlgTest::pathEditedByHandKeepsTheSampleRead() {
  const QString a = MakeSample("a.sign", "pin-a");
  const QString b = MakeSample("b.sign", "pin-b");
  const Bytes b_before = fixture::ReadFile(b);
  Dialog d;
  d.Browse(a);
  QCOMPARE(d.Change("pin-a", "a2", "a2").at(0).text, QStringLiteral("修改密码成功！"));
  Dialog::Type(d.path, b);
  QCOMPARE(d.Change("a2", "a3", "a3").at(0).text, QStringLiteral("修改密码成功！"));
  QCOMPARE(Pin(*fixture::DecodeSample(fixture::ReadFile(a))), QStringLiteral("a3"));
  QVERIFY(fixture::ReadFile(b) == b_before);
}

// The file-size limit makes the write fail halfway, as a full disk would,
// for root too.
void SealpinDlgTest::failedWriteLeavesTheOldFile() {
  const QString path = MakeSample("a.sign", "old-pin");
  const Bytes before = fixture::ReadFile(path);
  Dialog d;
  d.Browse(path);
  // The limit is saved so it can be restored right after the change, before any check that could
  // end the test early and leave it set.
  struct rlimit saved;
  QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
  // process.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // 64 bytes is smaller than a sample, so the write stops partway.
  small.rlim_cur = 64;
  QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto shown = d.Change("old-pin", "n1", "n1");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  QCOMPARE(shown.size(), size_t{1});
  QCOMPARE(shown[0].text, QStringLiteral("写签名样本失败！ 修改密码失败！"));
  QVERIFY(shown[0].icon == Icon::kNone);
  QCOMPARE(d.dlg.Sample().Status(), kWriteFailed);
  QVERIFY(fixture::ReadFile(path) == before);
  // The failed write left no partial or temporary file next to the sample.
  QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
           QStringList{QStringLiteral("a.sign")});
  QVERIFY(!d.dlg.Picture()->Player().SurfaceReady());
}

// Has QENCreateSIGN's parameters and refuses every record with QEN_SIGN_INVALID_RECORD.
int RefusingEncoder(const SignInfoRecord*, unsigned char*, int*) {
  return QEN_SIGN_INVALID_RECORD;
}

// The encoder refuses the record: the user reads the build failure and the
// file stays as it was.
void SealpinDlgTest::failedBuildLeavesTheOldFile() {
  const QString path = MakeSample("a.sign", "old-pin");
  const Bytes before = fixture::ReadFile(path);
  Dialog d;
  // Set before browsing, so every build from this dialog goes through the refusing encoder.
  d.dlg.SetSampleEncoderForTesting(RefusingEncoder);
  d.Browse(path);
  const auto shown = d.Change("old-pin", "n1", "n1");
  QCOMPARE(shown.size(), size_t{1});
  QCOMPARE(shown[0].text, QStringLiteral("生成签名样本失败！ 修改密码失败！"));
  QVERIFY(shown[0].icon == Icon::kNone);
  QCOMPARE(d.dlg.Sample().Status(), kBuildFailed);
  QVERIFY(fixture::ReadFile(path) == before);
  QVERIFY(!d.dlg.Picture()->Player().SurfaceReady());
}

// No sample password can hold a zero byte, so pasting one into a field
// leaves the field as it was rather than storing less than it shows.
void SealpinDlgTest::passwordFieldsHoldNoZeroCharacter() {
  Dialog d;
  for (QLineEdit* edit : {d.old_pw, d.new_pw, d.confirm}) {
    edit->clear();
    edit->insert(QStringLiteral("ab"));
    // The insert is rejected as a whole: "cd" after the zero is dropped too, leaving "ab" rather
    // than "abcd".
    edit->insert(QString(QChar(0)) + QStringLiteral("cd"));
    QCOMPARE(edit->text(), QStringLiteral("ab"));
  }
}

void SealpinDlgTest::browseClearsPasswordsAndPicture() {
  const QString path = MakeSample("a.sign", "old-pin");
  Dialog d;
  d.Browse(path);
  QCOMPARE(d.Change("old-pin", "n1", "n1").at(0).text, QStringLiteral("修改密码成功！"));
  QVERIFY(d.dlg.Picture()->Player().SurfaceReady());

  // An empty next_file makes the file service report a cancel.
  d.Browse(QString());  // cancelled: nothing changes
  QCOMPARE(d.old_pw->text(), QStringLiteral("old-pin"));
  QVERIFY(d.dlg.SampleLoaded());

  // Browsing even to the same file clears the fields, drops the picture and unloads the sample.
  d.Browse(path);  // the same file again
  QVERIFY(d.old_pw->text().isEmpty() && d.new_pw->text().isEmpty() && d.confirm->text().isEmpty());
  QVERIFY(!d.dlg.Picture()->Player().SurfaceReady());
  QVERIFY(!d.dlg.SampleLoaded());
  // The sample is read again on this press, and the PIN written earlier, "n1", is accepted.
  QCOMPARE(d.Change("n1", "n2", "n2").at(0).text, QStringLiteral("修改密码成功！"));
}

void SealpinDlgTest::animatedSealPlaysUntilTheNextBrowse() {
  // Two 8 x 8 frames, red then blue, with different delays.
  const fixture::Bytes gif = fixture::MakeGif(
      8, 8, {{0, 0, 8, 8, fixture::kRed, 20, 0}, {0, 0, 8, 8, fixture::kBlue, 2, 0}});
  const QString path = m_dir->filePath("animated.sign");
  fixture::WriteFile(path, fixture::EncodeSample(*fixture::MakeRecord("Li Lei", "pin", gif)));
  // Frames advance only across clock.Release(): after the first wait the red frame shows, and
  // after a release and a second wait the blue one.
  SteppingClock clock;
  Dialog d(&clock);
  d.Browse(path);
  QCOMPARE(d.Change("pin", "n1", "n1").at(0).text, QStringLiteral("修改密码成功！"));
  const sealpin::PicturePlayer& player = d.dlg.Picture()->Player();
  QVERIFY(player.IsAnimating());
  QVERIFY(clock.AwaitWaits(1));
  QCOMPARE(player.SurfaceSnapshot().pixel(4, 4), 0xFFFF0000u);
  clock.Release();
  QVERIFY(clock.AwaitWaits(2));
  QCOMPARE(player.SurfaceSnapshot().pixel(4, 4), 0xFF0000FFu);
  // The clock records the length of each wait in the order the player asked for them.
  QCOMPARE(clock.Waits(), (std::vector<uint32_t>{200, 100}));
  // A new browse stops the animation and drops the drawn surface.
  d.Browse(path);
  QVERIFY(!player.IsAnimating());
  QVERIFY(!player.SurfaceReady());
}

void SealpinDlgTest::enterNeverClosesTheDialog() {
  const QString path = MakeSample("a.sign", "old-pin");
  Dialog d;
  d.Browse(path);
  Dialog::Type(d.old_pw, "old-pin");
  Dialog::Type(d.new_pw, "n1");
  Dialog::Type(d.confirm, "n1");
  // Return and Enter go to every control and to the dialog itself; the dialog stays open, its
  // result stays 0 and no message appears.
  for (QWidget* w : std::initializer_list<QWidget*>{d.path, d.old_pw, d.new_pw, d.confirm, d.browse,
                                                    d.change, &d.dlg}) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClick(w, Qt::Key_Enter);
    QVERIFY(d.dlg.isVisible());
  }
  QCOMPARE(d.dlg.result(), 0);
  QVERIFY(d.services.shown.empty());  // "修改密码" was not pressed by Enter
  // Escape is the key that closes the dialog.
  QTest::keyClick(&d.dlg, Qt::Key_Escape);
  QVERIFY(!d.dlg.isVisible());
}

void SealpinDlgTest::aboutBoxFromHelpKey() {
  Dialog d;
  bool seen = false;
  // The F1 press below opens the about box modally and does not return until it closes; this
  // zero-delay timer runs inside that modal loop, checks the box and clicks OK to end it. Without
  // a modal about box it returns and seen stays false.
  QTimer::singleShot(0, [&seen] {
    auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
    if (about == nullptr) return;
    seen = about->windowTitle() == QStringLiteral("关于 Sealpin") &&
           about->findChild<QLabel*>(QStringLiteral("versionLabel"))->text() ==
               QStringLiteral("Sealpin，1.0 版") &&
           !about->findChild<QLabel*>(QStringLiteral("iconLabel"))->pixmap().isNull();
    auto* ok = about->findChild<QPushButton*>(QStringLiteral("okButton"));
    seen = seen && ok->text() == QStringLiteral("确定") && ok->isDefault();
    ok->click();
  });
  QTest::keyClick(&d.dlg, Qt::Key_F1);
  // seen is set only by the timer, so this also shows the about box was opened.
  QVERIFY(seen);
  QVERIFY(d.dlg.isVisible());
}

QTEST_MAIN(SealpinDlgTest)
#include "sealpin_dlg_test.moc"
