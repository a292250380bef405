// CSignSampleFile on its own, without widgets or QtGui: status texts, the
// refusals that change nothing, and what ChangePassword leaves in the record.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include "sample_fixture.h"
#include "sign_sample_file.h"

using fixture::Bytes;

class SignSampleFileTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void openOutcomes_data();
  void openOutcomes();
  void changeBeforeOpenDoesNothing();
  void tooLongPasswordChangesNothing();
  void newPasswordKeepsBytesBehindItsTerminator();

 private:
  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_sample;
};

void SignSampleFileTest::init() {
  m_dir = std::make_unique<QTemporaryDir>();
  m_sample = m_dir->filePath(QStringLiteral("a.sign"));
  fixture::WriteFile(
      m_sample, fixture::EncodeSample(*fixture::MakeRecord("Li Lei", "old-pin", Bytes(50, 7))));
}

void SignSampleFileTest::openOutcomes_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("result");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("text");
  QTest::newRow("sample") << "a.sign" << 0 << int(kOk) << QString();
  QTest::newRow("missing") << "none.sign" << -1 << int(kReadFailed)
                           << QStringLiteral("读取签名样本文件失败！");
  QTest::newRow("folder") << "folder" << -1 << int(kReadFailed)
                          << QStringLiteral("读取签名样本文件失败！");
  QTest::newRow("empty file") << "empty.sign" << -1 << int(kParseFailed)
                              << QStringLiteral("解析签名样本文件失败！");
  QTest::newRow("not a sample") << "junk.sign" << -1 << int(kParseFailed)
                                << QStringLiteral("解析签名样本文件失败！");
}

void SignSampleFileTest::openOutcomes() {
  QFETCH(QString, name);
  QFETCH(int, result);
  QFETCH(int, status);
  QFETCH(QString, text);
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
  fixture::WriteFile(m_dir->filePath(QStringLiteral("empty.sign")), {});
  fixture::WriteFile(m_dir->filePath(QStringLiteral("junk.sign")), Bytes(333, 0x99));

  CSignSampleFile sample;
  QCOMPARE(sample.Status(), kNotLoaded);
  QCOMPARE(sample.GetErrorText(), QStringLiteral("没有输入签名样本！"));
  QCOMPARE(sample.Open(m_dir->filePath(name)), result);
  QCOMPARE(int(sample.Status()), status);
  QCOMPARE(sample.GetErrorText(), text);
  QCOMPARE(sample.Path(), m_dir->filePath(name));
  if (result == 0) QCOMPARE(QString::fromUtf8(sample.Record().PIN), QStringLiteral("old-pin"));
  // A failed open after a good one leaves no stale record behind.
  if (result != 0) QCOMPARE(sample.Record().PIN[0], '\0');
}

void SignSampleFileTest::changeBeforeOpenDoesNothing() {
  CSignSampleFile sample;
  QCOMPARE(sample.ChangePassword(QStringLiteral("x")), -1);
  QCOMPARE(sample.Status(), kNotLoaded);
  QCOMPARE(sample.Open(m_dir->filePath(QStringLiteral("none.sign"))), -1);
  QCOMPARE(sample.ChangePassword(QStringLiteral("x")), -1);
  QCOMPARE(sample.Status(), kReadFailed);
  QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("none.sign"))));
}

// The narrow form here is UTF-8 (LC_ALL=C.UTF-8): a Chinese character takes
// three bytes, so six fit into the 20 bytes of PIN and seven do not.
void SignSampleFileTest::tooLongPasswordChangesNothing() {
  const Bytes before = fixture::ReadFile(m_sample);
  CSignSampleFile sample;
  QCOMPARE(sample.Open(m_sample), 0);
  QCOMPARE(sample.ChangePassword(QStringLiteral("一二三四五六七")), -1);
  QCOMPARE(sample.Status(), kOk);
  QCOMPARE(QString::fromUtf8(sample.Record().PIN), QStringLiteral("old-pin"));
  QVERIFY(fixture::ReadFile(m_sample) == before);

  QCOMPARE(sample.ChangePassword(QStringLiteral("一二三四五六")), 0);
  const auto back = fixture::DecodeSample(fixture::ReadFile(m_sample));
  QVERIFY(back);
  QCOMPARE(QString::fromUtf8(back->PIN), QStringLiteral("一二三四五六"));
}

void SignSampleFileTest::newPasswordKeepsBytesBehindItsTerminator() {
  CSignSampleFile sample;
  QCOMPARE(sample.Open(m_sample), 0);
  QCOMPARE(sample.ChangePassword(QStringLiteral("ab")), 0);
  QCOMPARE(std::memcmp(sample.Record().PIN, "ab\0-pin\0", 8), 0);
  QCOMPARE(sample.Status(), kOk);
}

QTEST_GUILESS_MAIN(SignSampleFileTest)
#include "sign_sample_file_test.moc"
