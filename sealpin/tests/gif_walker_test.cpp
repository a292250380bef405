// The GIF block walker against GIFs written by giflib and read back by
// giflib's decoder, and against hand-made malformed data. Every input is
// passed in a buffer of exactly its size, so a read past it is an ASan
// report.
#include <QTest>

#include <vector>

#include "gif_fixture.h"
#include "gif_walker.h"

using fixture::Frame;
using fixture::GiflibView;
using fixture::ReadWithGiflib;
using sealpin::GifBlockKind;
using sealpin::GifFrame;
using sealpin::GifWalker;
using Bytes = std::vector<uint8_t>;

// Registering these types lets QTest data columns and QFETCH carry raw byte vectors and frame
// lists.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(std::vector<Frame>)

namespace {

// Takes the left operand by value, appends the right one and returns it, so data rows can join
// hand-made blocks, as in control + image + Bytes{0x99}.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Calls ExtractFrame until it returns false and keeps a copy of each frame, so the result's size
// is the number of successful calls; unlike Count, it walks the caller's vector as it stands.
std::vector<GifFrame> ExtractAll(const Bytes& data) {
  GifWalker walker(data.data(), static_cast<uint32_t>(data.size()));
  std::vector<GifFrame> frames;
  GifFrame frame;
  while (walker.ExtractFrame(&frame)) frames.push_back(frame);
  return frames;
}

// The copy plus shrink_to_fit requests a buffer whose end is the data's end, so a read past the
// last byte lands outside the allocation.
uint32_t Count(const Bytes& data) {
  Bytes exact(data);  // exactly sized, whatever capacity |data| had
  exact.shrink_to_fit();
  GifWalker walker(exact.data(), static_cast<uint32_t>(exact.size()));
  return walker.CountGraphicBlocks();
}

// Fields are left, top, width, height, colour, delay, disposal; the third frame's delay of -1
// means no graphic control extension, and all three lie inside the 16 x 8 screen (8 + 6 = 14, 1 +
// 6 = 7).
const std::vector<Frame> kThreeFrames = {
    {0, 0, 16, 8, fixture::kRed, 0, 1},
    {2, 3, 5, 4, fixture::kGreen, 50, 2},
    {8, 1, 6, 6, fixture::kBlue, -1, 0},
};

}  // namespace

class GifWalkerTest : public QObject {
  Q_OBJECT

 private slots:
  void framesMatchWhatGiflibWrote_data();
  void framesMatchWhatGiflibWrote();
  void truncatedGifCountsOnlyCompleteFrames();
  void malformedData_data();
  void malformedData();
  void blockLengths_data();
  void blockLengths();
};

void GifWalkerTest::framesMatchWhatGiflibWrote_data() {
  QTest::addColumn<std::vector<Frame>>("frames");
  QTest::addColumn<bool>("extensions");
  QTest::addColumn<bool>("globalTable");
  // Frame defaults give a red 4 x 4 image with delay -1, so this row has no control extension at
  // all.
  QTest::newRow("one image") << std::vector<Frame>{{0, 0, 4, 4}} << false << true;
  QTest::newRow("one image with control, comment, application")
      << std::vector<Frame>{{0, 0, 4, 4, fixture::kRed, 10, 1}} << true << true;
  QTest::newRow("three frames") << kThreeFrames << false << true;
  QTest::newRow("three frames with extensions") << kThreeFrames << true << true;
  QTest::newRow("local colour tables, no global one") << kThreeFrames << true << false;
}

void GifWalkerTest::framesMatchWhatGiflibWrote() {
  QFETCH(std::vector<Frame>, frames);
  QFETCH(bool, extensions);
  QFETCH(bool, globalTable);
  fixture::GifOptions options;
  // One flag turns on both the application extension and the comments.
  options.application_extension = options.comment = extensions;
  options.global_table = globalTable;
  const Bytes gif = fixture::MakeGif(16, 8, frames, options);

  GifWalker walker(gif.data(), static_cast<uint32_t>(gif.size()));
  QVERIFY(walker.IsGif());
  QCOMPARE(walker.ScreenWidth(), 16u);
  QCOMPARE(walker.ScreenHeight(), 8u);
  // Four palette colours of 3 bytes each give 12 table bytes.
  QCOMPARE(walker.GlobalTableSize(), globalTable ? 12u : 0u);
  QCOMPARE(Count(gif), static_cast<uint32_t>(frames.size()));

  const std::vector<GifFrame> got = ExtractAll(gif);
  QCOMPARE(got.size(), frames.size());
  // 6 signature bytes plus the 7-byte screen descriptor, then the global table: 13 + 12 = 25 bytes
  // that each extracted frame must repeat at its start.
  const size_t head = 13 + walker.GlobalTableSize();
  for (size_t i = 0; i < frames.size(); ++i) {
    const GifFrame& f = got[i];
    const Frame& want = frames[i];
    // A frame without a control extension reports delay 0xFFFFFFFF and disposal 0; otherwise both
    // are as written.
    QCOMPARE(f.delay, want.delay < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(want.delay));
    QCOMPARE(f.disposal, static_cast<uint32_t>(want.delay < 0 ? 0 : want.disposal));
    QCOMPARE(f.left, want.left);
    QCOMPARE(f.top, want.top);
    QCOMPARE(f.width, want.width);
    QCOMPARE(f.height, want.height);
    QVERIFY(std::equal(gif.begin(), gif.begin() + head, f.bytes.begin()));
    QCOMPARE(f.bytes.back(), uint8_t{0x3B});
    // Each frame is a GIF of its own that giflib reads as one image.
    const GiflibView view = ReadWithGiflib(f.bytes);
    QCOMPARE(view.images, 1);
    QCOMPARE(view.left, want.left);
    QCOMPARE(view.top, want.top);
    QCOMPARE(view.width, want.width);
    QCOMPARE(view.height, want.height);
  }
}

// Cut the GIF at every length: the walker counts the frames that end at or
// before the cut. Where each frame ends comes from giflib: a GIF of the
// first k frames is the same bytes up to the trailer.
void GifWalkerTest::truncatedGifCountsOnlyCompleteFrames() {
  fixture::GifOptions options;
  options.application_extension = options.comment = true;
  const Bytes full = fixture::MakeGif(16, 8, kThreeFrames, options);
  const std::vector<size_t> offsets = fixture::FrameOffsets(16, 8, kThreeFrames, options);
  // Offsets hold each frame's start and finally the trailer's, so dropping the first leaves where
  // each frame ends: three ends for three frames.
  const std::vector<size_t> ends(offsets.begin() + 1, offsets.end());
  // The cut runs up to and including the full size, where all three frames count.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    const Bytes part(full.begin(), full.begin() + cut);
    uint32_t expected = 0;
    // A frame whose end equals the cut is complete, so cut == ends[0] expects 1.
    for (size_t end : ends) expected += end <= cut ? 1 : 0;
    QCOMPARE(Count(part), expected);
    // Extraction must stop at the same frame as counting for every cut.
    QCOMPARE(ExtractAll(part).size(), static_cast<size_t>(expected));
  }
}

void GifWalkerTest::malformedData_data() {
  QTest::addColumn<Bytes>("data");
  QTest::addColumn<bool>("isGif");
  QTest::addColumn<int>("count");
  // Header and a screen of 2 x 2 without a global colour table.
  const Bytes head = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x00, 0, 0};
  auto with = [&head](Bytes tail) {
    Bytes all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  // A 1 x 1 image without a local table: descriptor, code size, one
  // sub-block of 2 bytes, terminator.
  const Bytes image = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 2, 2, 0x44, 0x01, 0};
  // Dropping only the block terminator leaves every other byte of the image whole.
  Bytes image_cut(image.begin(), image.end() - 1);
  // Packed byte 0x08 holds disposal 2 in bits 2 to 4, the delay is 10, then transparent index 0
  // and the terminator.
  Bytes control = {0x21, 0xF9, 4, 0x08, 10, 0, 0, 0};

  QTest::newRow("empty") << Bytes{} << false << 0;
  // The six signature bytes alone make IsGif true, though no screen descriptor follows.
  QTest::newRow("header only") << Bytes{'G', 'I', 'F', '8', '9', 'a'} << true << 0;
  QTest::newRow("other version") << Bytes{'G', 'I', 'F', '8', '8', 'a', 2, 0, 2, 0, 0, 0, 0}
                                 << false << 0;
  Bytes not_gif = with(image);
  // Overwriting the version's '8' must hide the complete image that follows from both walkers.
  not_gif[3] = 0xFF;
  QTest::newRow("blocks behind a header that is not a GIF's") << not_gif << false << 0;
  QTest::newRow("trailer at once") << with({0x3B}) << true << 0;
  QTest::newRow("unknown introducer") << with({0x55}) << true << 0;
  QTest::newRow("unknown extension label") << with({0x21, 0x77, 0}) << true << 0;
  QTest::newRow("lone extension introducer") << with({0x21}) << true << 0;
  // No trailer follows, yet an image ending at the last byte still counts.
  QTest::newRow("image ending exactly at the end") << with(image) << true << 1;
  QTest::newRow("image without its terminator") << with(image_cut) << true << 0;
  QTest::newRow("sub-block longer than the data")
      << with({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 2, 200, 1, 2}) << true << 0;
  QTest::newRow("descriptor cut short") << with({0x2C, 0, 0, 0, 0, 1}) << true << 0;
  // Packed 0x87 sets the local table flag with size field 7: 3 x 2^8 = 768 bytes, far past the
  // data.
  QTest::newRow("local colour table beyond the data")
      << with({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x87, 0}) << true << 0;
  QTest::newRow("control extension cut short") << with({0x21, 0xF9, 4, 0, 10}) << true << 0;
  // A control extension alone is not a graphic block, so the count stays 0.
  QTest::newRow("control extension then trailer") << with(control + Bytes{0x3B}) << true << 0;
  // Junk after a complete image ends the walk without undoing the image already counted.
  QTest::newRow("control, image, then junk") << with(control + image + Bytes{0x99}) << true << 1;
  QTest::newRow("comment without terminator") << with({0x21, 0xFE, 3, 'a', 'b', 'c'}) << true << 0;
  // Same 768-byte table as the global one; IsGif still holds but no block can be reached.
  QTest::newRow("global table larger than the data")
      << Bytes{'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x87, 0, 0, 0x2C} << true << 0;
  QTest::newRow("two images") << with(image + image) << true << 2;
}

void GifWalkerTest::malformedData() {
  QFETCH(Bytes, data);
  QFETCH(bool, isGif);
  QFETCH(int, count);
  GifWalker walker(data.data(), static_cast<uint32_t>(data.size()));
  QCOMPARE(walker.IsGif(), isGif);
  QCOMPARE(Count(data), static_cast<uint32_t>(count));
  QCOMPARE(ExtractAll(data).size(), static_cast<size_t>(count));
}

void GifWalkerTest::blockLengths_data() {
  QTest::addColumn<Bytes>("block");
  QTest::addColumn<int>("kind");
  QTest::addColumn<qint64>("length");
  // Sub-blocks of 3 and 1 bytes, each with its size byte, then the terminator.
  const Bytes sub = {3, 'a', 'b', 'c', 1, 'd', 0};  // 4 + 2 + 1 bytes
  // Introducer, label, size byte 11 and the 11 identifier bytes make 14 bytes before the
  // sub-blocks.
  Bytes app = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // Plain text header: introducer, label, size byte 12 and 12 bytes, 15 in all.
  Bytes plain = {0x21, 0x01, 12, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0};
  // Packed 0x81 sets the table flag with size field 1: 2^2 = 4 entries of 3 bytes.
  Bytes local = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x81};  // local table of 3 x 4 bytes
  local.resize(local.size() + 12, 0);
  local.push_back(2);  // LZW code size
  QTest::newRow("application") << app + sub << int(GifBlockKind::kApplication) << qint64{14 + 7};
  QTest::newRow("comment") << Bytes{0x21, 0xFE} + sub << int(GifBlockKind::kComment)
                           << qint64{2 + 7};
  QTest::newRow("graphic control")
      << Bytes{0x21, 0xF9, 4, 0, 0, 0, 0, 0} << int(GifBlockKind::kGraphicControl) << qint64{8};
  QTest::newRow("plain text") << plain + sub << int(GifBlockKind::kPlainText) << qint64{15 + 7};
  QTest::newRow("image with local table")
      << local + sub << int(GifBlockKind::kImage) << qint64{10 + 12 + 1 + 7};
  QTest::newRow("trailer") << Bytes{0x3B} << int(GifBlockKind::kTrailer) << qint64{1};
  // A first byte that is no introducer gives kind unknown and length -1.
  QTest::newRow("unknown") << Bytes{0x00, 0x00} << int(GifBlockKind::kUnknown) << qint64{-1};
}

void GifWalkerTest::blockLengths() {
  QFETCH(Bytes, block);
  QFETCH(int, kind);
  QFETCH(qint64, length);
  GifWalker walker(block.data(), static_cast<uint32_t>(block.size()));
  QCOMPARE(int(walker.KindAt(0)), kind);
  QCOMPARE(walker.BlockLength(0), length);
  // One byte short, the block no longer lies inside the data.
  if (length > 1) {
    // Same buffer, size one byte less: for the application row the walker sees 20 of its 21 bytes.
    GifWalker shorter(block.data(), static_cast<uint32_t>(length - 1));
    QCOMPARE(shorter.BlockLength(0), qint64{-1});
  }
}

// Runs the slots under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(GifWalkerTest)
#include "gif_walker_test.moc"
