// The picture control without its widget: loading, the surface, the
// animation thread (stepped through a clock of the test's own) and painting.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "fit_rect.h"
#include "gif_fixture.h"
#include "picture_player.h"
#include "stepping_clock.h"

using fixture::Frame;
using sealpin::FitPlacement;
using sealpin::PicturePlayer;
using sealpin::PixelRect;
using Bytes = std::vector<uint8_t>;

Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(PixelRect)

namespace {

constexpr QRgb kFace = 0xFF808080;  // stands for the button-face colour
constexpr QRgb kMenu = 0xFF404040;  // stands for the menu colour
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kWhite = 0xFFFFFFFF;

// Threads of this process, as the kernel counts them.
int ThreadCount() {
  return static_cast<int>(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Whether thread |tid| of this process still exists. Other libraries (Qt's
// thread pool) may start and end threads of their own at any time, so the
// tests follow the animation thread itself; and a joined thread's entry can
// outlive the join for a moment, so its end is awaited, not sampled.
bool ThreadExists(pid_t tid) {
  return tid > 0 && QDir(QStringLiteral("/proc/self/task/%1").arg(tid)).exists();
}

Bytes Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return Bytes(bytes.begin(), bytes.end());
}

// 6 x 4: red left half, blue right half.
QImage TwoColourImage() {
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(kBlue);
  QPainter(&image).fillRect(0, 0, 3, 4, QColor::fromRgb(kRed));
  return image;
}

// Colours at the centres of the four 4 x 4 quarters of an 8 x 8 surface:
// top left, top right, bottom left, bottom right.
std::vector<QRgb> Quarters(const QImage& surface) {
  return {surface.pixel(2, 2), surface.pixel(6, 2), surface.pixel(2, 6), surface.pixel(6, 6)};
}

std::unique_ptr<PicturePlayer> MakePlayer(SteppingClock* clock, std::atomic<int>* repaints) {
  auto player = std::make_unique<PicturePlayer>(clock);
  player->SetSystemColors(kFace, kMenu);
  if (repaints) player->SetInvalidateHandler([repaints] { ++*repaints; });
  return player;
}

// Frame 0: top half red, delay 0 (100 ms), disposal 1 (leave).
// Frame 1: top-left quarter green, delay 50 (500 ms), disposal 2 (background).
// Frame 2: bottom-right quarter blue, delay 3 (100 ms), disposal 3 (previous).
// Frame 3: bottom-left quarter white, no control extension (endless wait).
const std::vector<Frame> kAnimation = {
    {0, 0, 8, 4, fixture::kRed, 0, 1},
    {0, 0, 4, 4, fixture::kGreen, 50, 2},
    {4, 4, 4, 4, fixture::kBlue, 3, 3},
    {0, 4, 4, 4, fixture::kWhite, -1, 0},
};

// Ways to spoil a frame's pixels while its blocks stay whole, so that the
// walker counts and cuts it and only a decoder refuses it.
enum class Spoil {
  kCodeSize13,   // LZW minimum code size 13: past the 12-bit codes GIF allows
  kCodeSize255,  // the same, as far as a byte goes
  kNoLzwCodes,   // the image data all 0xFF: codes beyond the code table
};

// Three full-screen frames of 8 x 8, red, green and blue, each with a
// control extension and without a local colour table.
const std::vector<Frame> kRedGreenBlue = {
    {0, 0, 8, 8, fixture::kRed, 10, 1},
    {0, 0, 8, 8, fixture::kGreen, 10, 1},
    {0, 0, 8, 8, fixture::kBlue, 10, 1},
};
constexpr QRgb kRedGreenBlueRgb[] = {kRed, kGreen, kBlue};
constexpr size_t kControlBytes = 8;      // graphic control extension
constexpr size_t kDescriptorBytes = 10;  // image descriptor, no local table

// kRedGreenBlue with every frame but |good| spoilt by |spoil|, and each of
// its frames as a GIF of its own (the head, the frame's blocks, a trailer).
struct SpoiltGif {
  Bytes whole;
  std::vector<Bytes> alone;
};

SpoiltGif SpoilAllBut(size_t good, Spoil spoil) {
  SpoiltGif gif;
  gif.whole = fixture::MakeGif(8, 8, kRedGreenBlue);
  const std::vector<size_t> at = fixture::FrameOffsets(8, 8, kRedGreenBlue);
  for (size_t k = 0; k < kRedGreenBlue.size(); ++k) {
    const size_t code_size = at[k] + kControlBytes + kDescriptorBytes;
    if (k != good) {
      const size_t data = code_size + 1;  // the first sub-block's size byte
      switch (spoil) {
        case Spoil::kCodeSize13:
          gif.whole[code_size] = 13;
          break;
        case Spoil::kCodeSize255:
          gif.whole[code_size] = 255;
          break;
        case Spoil::kNoLzwCodes:
          std::fill_n(gif.whole.begin() + data + 1, gif.whole[data], uint8_t{0xFF});
          break;
      }
    }
    Bytes alone(gif.whole.begin(), gif.whole.begin() + at[0]);
    alone.insert(alone.end(), gif.whole.begin() + at[k], gif.whole.begin() + at[k + 1]);
    alone.push_back(0x3B);
    gif.alone.push_back(alone);
  }
  return gif;
}

}  // namespace

Q_DECLARE_METATYPE(Spoil)

class PicturePlayerTest : public QObject {
  Q_OBJECT

 private slots:
  void fitPlacement_data();
  void fitPlacement();
  void frameWaits();
  void stillGifIsDrawnOnceWithoutThread();
  void bitmapsAreDrawnAtTheirSize_data();
  void bitmapsAreDrawnAtTheirSize();
  void refusedData_data();
  void refusedData();
  void animationWaitsAndDisposal();
  void stopKeepsFrameIndexAndStartShowResumes();
  void truncatedGif();
  void oneDecodableFrameIsAStillPicture_data();
  void oneDecodableFrameIsAStillPicture();
  void framesPastTheDecodeBudgetAreDropped();
  void clearThenStartShowReturnsFalse();
  void noThreadLeftAfterClearOrDestruction();
  void givingUpOnAThreadFreesNothingItUses();
  void paintScalesIntoFitRect();
};

void PicturePlayerTest::fitPlacement_data() {
  QTest::addColumn<PixelRect>("fit");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<PixelRect>("expected");
  QTest::newRow("no fit rectangle: own size") << PixelRect{} << 40 << 30 << PixelRect{0, 0, 40, 30};
  QTest::newRow("scaled up, height bound")
      << PixelRect{0, 0, 100, 100} << 50 << 25 << PixelRect{0, 25, 100, 75};
  QTest::newRow("scaled down, height bound, offset fit")
      << PixelRect{10, 20, 110, 70} << 200 << 200 << PixelRect{35, 20, 85, 70};
  QTest::newRow("scaled down, width bound")
      << PixelRect{0, 0, 128, 64} << 256 << 64 << PixelRect{0, 16, 128, 48};
  // Centre 2.5 truncates to 2; 2 - 2.5 truncates towards zero, to 0.
  QTest::newRow("truncation towards zero")
      << PixelRect{0, 0, 5, 5} << 2 << 2 << PixelRect{0, 0, 5, 5};
  QTest::newRow("fit without height") << PixelRect{0, 0, 10, 0} << 4 << 4 << PixelRect{5, 0, 5, 0};
  QTest::newRow("image without area") << PixelRect{0, 0, 10, 10} << 0 << 4 << PixelRect{};
}

void PicturePlayerTest::fitPlacement() {
  QFETCH(PixelRect, fit);
  QFETCH(int, width);
  QFETCH(int, height);
  QFETCH(PixelRect, expected);
  const PixelRect got = FitPlacement(fit, width, height);
  QVERIFY2(got == expected, qPrintable(QStringLiteral("got %1,%2,%3,%4")
                                           .arg(got.left)
                                           .arg(got.top)
                                           .arg(got.right)
                                           .arg(got.bottom)));
}

void PicturePlayerTest::frameWaits() {
  const struct {
    uint32_t delay, ms;
  } cases[] = {{0, 100}, {4, 100}, {5, 50}, {50, 500}, {65535, 655350}, {0xFFFFFFFFu, 0xFFFFFFF6u}};
  for (const auto& c : cases) QCOMPARE(sealpin::FrameWaitMilliseconds(c.delay), c.ms);
}

void PicturePlayerTest::stillGifIsDrawnOnceWithoutThread() {
  fixture::GifOptions options;
  options.application_extension = options.comment = true;
  const Bytes gif = fixture::MakeGif(8, 8, {{2, 2, 4, 4, fixture::kRed, 10, 2}}, options);
  std::atomic<int> repaints{0};
  auto player = MakePlayer(nullptr, &repaints);
  QVERIFY(player->LoadFromGlobal(gif, static_cast<uint32_t>(gif.size())));
  QVERIFY(player->IsGif());
  QVERIFY(player->HasStillPicture());
  QVERIFY(player->Frames().empty());
  QCOMPARE(player->ImageSize(), QSize(8, 8));
  QCOMPARE(player->SurfaceSnapshot().pixel(0, 0), kMenu);  // first fill
  const int threads = ThreadCount();
  QVERIFY(player->StartShow());
  QVERIFY(!player->IsAnimating());
  QCOMPARE(ThreadCount(), threads);
  QCOMPARE(repaints.load(), 1);
  const QImage surface = player->SurfaceSnapshot();
  QCOMPARE(surface.pixel(4, 4), kRed);
  QCOMPARE(player->BackColor(), kFace);
}

void PicturePlayerTest::bitmapsAreDrawnAtTheirSize_data() {
  QTest::addColumn<Bytes>("data");
  QTest::newRow("BMP") << Encode(TwoColourImage(), "BMP");
  QTest::newRow("PNG") << Encode(TwoColourImage(), "PNG");
}

void PicturePlayerTest::bitmapsAreDrawnAtTheirSize() {
  QFETCH(Bytes, data);
  auto player = MakePlayer(nullptr, nullptr);
  // The block may be larger than the image; only the counted bytes are read.
  Bytes block = data;
  block.resize(12288, 0xEE);
  QVERIFY(player->LoadFromGlobal(block, static_cast<uint32_t>(data.size())));
  QVERIFY(!player->IsGif());
  QCOMPARE(player->ImageSize(), QSize(6, 4));
  QVERIFY(player->StartShow());
  const QImage surface = player->SurfaceSnapshot();
  QCOMPARE(surface.size(), QSize(6, 4));
  QCOMPARE(surface.pixel(1, 1), kRed);
  QCOMPARE(surface.pixel(4, 2), kBlue);
}

void PicturePlayerTest::refusedData_data() {
  QTest::addColumn<Bytes>("data");
  QTest::addColumn<int>("countDelta");  // byte count beyond the data
  const Bytes gif = fixture::MakeGif(8, 8, {{0, 0, 8, 8}});
  Bytes other_version = gif;
  other_version[4] = '8';
  Bytes huge_screen = fixture::MakeGif(4000, 8, {{0, 0, 8, 8}, {0, 0, 8, 8}});
  QTest::newRow("empty") << Bytes{} << 0;
  QTest::newRow("not a picture") << Bytes(100, 0x5A) << 0;
  QTest::newRow("GIF of another version") << other_version << 0;
  QTest::newRow("GIF without a graphic block")
      << Bytes{'G', 'I', 'F', '8', '9', 'a', 8, 0, 8, 0, 0, 0, 0, 0x3B} << 0;
  QTest::newRow("byte count beyond the buffer") << gif << 1;
  QTest::newRow("logical screen over the limit") << huge_screen << 0;
  QTest::newRow("PPM, which the Windows loader does not read")
      << Bytes{'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3} << 0;
}

void PicturePlayerTest::refusedData() {
  QFETCH(Bytes, data);
  QFETCH(int, countDelta);
  auto player = MakePlayer(nullptr, nullptr);
  QVERIFY(!player->LoadFromGlobal(data, static_cast<uint32_t>(data.size() + countDelta)));
  QVERIFY(!player->StartShow());
  QVERIFY(!player->IsAnimating());
}

void PicturePlayerTest::animationWaitsAndDisposal() {
  SteppingClock clock;
  std::atomic<int> repaints{0};
  auto player = MakePlayer(&clock, &repaints);
  const Bytes gif = fixture::MakeGif(8, 8, kAnimation);
  QVERIFY(player->LoadFromGlobal(gif, static_cast<uint32_t>(gif.size())));
  QCOMPARE(player->Frames().size(), size_t{4});
  QVERIFY(!player->StartShow());  // the thread runs; nothing drawn yet
  QVERIFY(player->IsAnimating());

  using Q = std::vector<QRgb>;
  const std::vector<Q> expected = {
      {kRed, kRed, kMenu, kMenu},    // frame 0 over the first fill
      {kGreen, kRed, kMenu, kMenu},  // frame 1
      {kFace, kRed, kMenu, kBlue},   // frame 1 cleared to the face colour, frame 2
      {kFace, kRed, kWhite, kMenu},  // frame 2's area restored, frame 3
      {kRed, kRed, kFace, kFace},    // surface cleared at the round's end, frame 0
  };
  for (size_t step = 0; step < expected.size(); ++step) {
    QVERIFY(clock.AwaitWaits(step + 1));
    QCOMPARE(Quarters(player->SurfaceSnapshot()), expected[step]);
    QCOMPARE(repaints.load(), static_cast<int>(step + 1));
    if (step + 1 < expected.size()) clock.Release();
  }
  player->StopAnimation();
  QVERIFY(!player->IsAnimating());
  QCOMPARE(clock.Waits(), (std::vector<uint32_t>{100, 500, 100, 0xFFFFFFF6u, 100}));
  QCOMPARE(clock.EndWaits(), (std::vector<uint32_t>{5000}));
  QCOMPARE(player->FrameIndex(), 0u);
}

void PicturePlayerTest::stopKeepsFrameIndexAndStartShowResumes() {
  SteppingClock clock;
  auto player = MakePlayer(&clock, nullptr);
  const Bytes gif = fixture::MakeGif(8, 8, kAnimation);
  QVERIFY(player->LoadFromGlobal(gif, static_cast<uint32_t>(gif.size())));
  player->StartShow();
  QVERIFY(clock.AwaitWaits(1));
  clock.Release();
  QVERIFY(clock.AwaitWaits(2));   // showing frame 1
  QVERIFY(!player->StartShow());  // no second thread
  player->StopAnimation();
  QCOMPARE(player->FrameIndex(), 1u);
  QCOMPARE(player->Frames().size(), size_t{4});

  // Resuming applies frame 1's disposal once, then draws it again.
  player->StartShow();
  QVERIFY(clock.AwaitWaits(3));
  QCOMPARE(clock.Waits()[2], 500u);
  QCOMPARE(Quarters(player->SurfaceSnapshot()), (std::vector<QRgb>{kGreen, kRed, kMenu, kMenu}));
  player->Clear();
}

void PicturePlayerTest::truncatedGif() {
  SteppingClock clock;
  const std::vector<Frame> three = {kAnimation[0], kAnimation[1], kAnimation[2]};
  const Bytes full = fixture::MakeGif(8, 8, three);
  const size_t two_end = fixture::MakeGif(8, 8, {three[0], three[1]}).size() - 1;
  const size_t one_end = fixture::MakeGif(8, 8, {three[0]}).size() - 1;

  auto player = MakePlayer(&clock, nullptr);
  // Cut inside the third frame: two complete frames are played.
  const Bytes cut3(full.begin(), full.begin() + (two_end + full.size()) / 2);
  QVERIFY(player->LoadFromGlobal(cut3, static_cast<uint32_t>(cut3.size())));
  QCOMPARE(player->Frames().size(), size_t{2});
  QVERIFY(!player->StartShow());
  QVERIFY(player->IsAnimating());
  player->Clear();
  QVERIFY(!player->IsAnimating());

  // Cut inside the second frame: one graphic block, so the whole data goes to
  // the decoder as a still picture.
  const Bytes cut2(full.begin(), full.begin() + (one_end + two_end) / 2);
  QVERIFY(player->LoadFromGlobal(cut2, static_cast<uint32_t>(cut2.size())));
  QVERIFY(player->Frames().empty());
  QVERIFY(player->HasStillPicture());
  QVERIFY(player->StartShow());
  QCOMPARE(player->SurfaceSnapshot().pixel(2, 2), kRed);
}

// Several graphic blocks of which one decodes: nothing to animate, so the
// one frame is shown as a still picture, drawn once, and no animation
// thread is started (the clock would see its waits, Clear would wait for
// its end).
void PicturePlayerTest::oneDecodableFrameIsAStillPicture_data() {
  QTest::addColumn<int>("good");
  QTest::addColumn<Spoil>("spoil");
  QTest::newRow("first decodes, code size 13 after it") << 0 << Spoil::kCodeSize13;
  QTest::newRow("middle decodes, no LZW codes round it") << 1 << Spoil::kNoLzwCodes;
  QTest::newRow("last decodes, code size 255 before it") << 2 << Spoil::kCodeSize255;
}

void PicturePlayerTest::oneDecodableFrameIsAStillPicture() {
  QFETCH(int, good);
  QFETCH(Spoil, spoil);
  const SpoiltGif gif = SpoilAllBut(static_cast<size_t>(good), spoil);
  // giflib as the oracle: only the good frame can be read, alone or within
  // the whole.
  for (size_t k = 0; k < gif.alone.size(); ++k) {
    QCOMPARE(fixture::ReadWithGiflib(gif.alone[k]).images, int(k) == good ? 1 : -1);
  }
  QCOMPARE(fixture::ReadWithGiflib(gif.whole).images, -1);

  SteppingClock clock;
  std::atomic<int> repaints{0};
  auto player = MakePlayer(&clock, &repaints);
  QVERIFY(player->LoadFromGlobal(gif.whole, static_cast<uint32_t>(gif.whole.size())));
  QVERIFY(player->IsGif());
  QVERIFY(player->HasStillPicture());
  QVERIFY(player->Frames().empty());
  QCOMPARE(player->ImageSize(), QSize(8, 8));
  QVERIFY(player->StartShow());  // true: a still picture was drawn
  QVERIFY(!player->IsAnimating());
  QCOMPARE(repaints.load(), 1);
  const QImage surface = player->SurfaceSnapshot();
  QCOMPARE(surface.pixel(0, 0), kRedGreenBlueRgb[good]);
  QCOMPARE(surface.pixel(7, 7), kRedGreenBlueRgb[good]);
  player->Clear();
  QVERIFY(clock.Waits().empty());
  QVERIFY(clock.EndWaits().empty());
}

// Every frame is decoded on a canvas of the whole screen: at 2048 x 2048,
// 16 canvases fill the budget of 64 million pixels.
void PicturePlayerTest::framesPastTheDecodeBudgetAreDropped() {
  const std::vector<Frame> tiny(20, Frame{0, 0, 1, 1, fixture::kRed, 5, 0});
  const Bytes gif = fixture::MakeGif(2048, 2048, tiny);
  auto player = MakePlayer(nullptr, nullptr);
  QVERIFY(player->LoadFromGlobal(gif, static_cast<uint32_t>(gif.size())));
  QCOMPARE(player->Frames().size(), size_t{16});
  const Bytes small = fixture::MakeGif(8, 8, tiny);
  QVERIFY(player->LoadFromGlobal(small, static_cast<uint32_t>(small.size())));
  QCOMPARE(player->Frames().size(), size_t{20});
}

void PicturePlayerTest::clearThenStartShowReturnsFalse() {
  auto player = MakePlayer(nullptr, nullptr);
  const Bytes png = Encode(TwoColourImage(), "PNG");
  QVERIFY(player->LoadFromGlobal(png, static_cast<uint32_t>(png.size())));
  player->SetFitRect({0, 0, 10, 10});
  player->Clear();
  QVERIFY(!player->SurfaceReady());
  QVERIFY(!player->StartShow());
  QVERIFY(player->FitRect() == PixelRect{});
  QCOMPARE(player->BackColor(), 0xFFFFFFFFu);
  QCOMPARE(player->ImageSize(), QSize(6, 4));  // kept, as the control keeps it
}

void PicturePlayerTest::noThreadLeftAfterClearOrDestruction() {
  SteppingClock clock;
  const Bytes gif = fixture::MakeGif(8, 8, kAnimation);
  pid_t second = 0;
  {
    auto player = MakePlayer(&clock, nullptr);
    QVERIFY(player->LoadFromGlobal(gif, static_cast<uint32_t>(gif.size())));
    player->StartShow();
    QVERIFY(clock.AwaitWaits(1));
    const pid_t first = clock.Waiter();
    QVERIFY(ThreadExists(first));
    player->Clear();
    QTRY_VERIFY_WITH_TIMEOUT(!ThreadExists(first), 10000);

    QVERIFY(player->LoadFromGlobal(gif, static_cast<uint32_t>(gif.size())));
    player->StartShow();
    QVERIFY(clock.AwaitWaits(2));
    second = clock.Waiter();
    QVERIFY(second != first && ThreadExists(second));
  }  // destroyed while animating
  QTRY_VERIFY_WITH_TIMEOUT(!ThreadExists(second), 10000);
}

// StopAnimation gives up after its bound: the thread goes on alone with
// what it holds, and must not touch what Clear released or ask the control
// for a repaint. ASan reports any use of freed memory here.
void PicturePlayerTest::givingUpOnAThreadFreesNothingItUses() {
  SteppingClock clock;
  std::atomic<int> repaints{0};
  auto player = MakePlayer(&clock, &repaints);
  const Bytes gif = fixture::MakeGif(8, 8, kAnimation);
  QVERIFY(player->LoadFromGlobal(gif, static_cast<uint32_t>(gif.size())));
  player->StartShow();
  QVERIFY(clock.AwaitWaits(1));
  const pid_t hung = clock.Waiter();
  clock.SimulateHungThread();
  player->Clear();
  QCOMPARE(clock.EndWaits(), (std::vector<uint32_t>{5000}));
  QVERIFY(!player->IsAnimating());
  QVERIFY(!player->SurfaceReady());
  const int repaints_at_give_up = repaints.load();

  // The control is usable again while the old thread still hangs.
  const Bytes png = Encode(TwoColourImage(), "PNG");
  QVERIFY(player->LoadFromGlobal(png, static_cast<uint32_t>(png.size())));
  QVERIFY(player->StartShow());
  player.reset();

  clock.ReleaseAll();  // the hung thread wakes, sees its stop request, ends
  QTRY_VERIFY_WITH_TIMEOUT(!ThreadExists(hung), 20000);
  QCOMPARE(repaints.load(), repaints_at_give_up + 1);  // only the PNG's own
  QCOMPARE(clock.Waits().size(), size_t{1});
}

void PicturePlayerTest::paintScalesIntoFitRect() {
  auto player = MakePlayer(nullptr, nullptr);
  QImage canvas(8, 8, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  {
    QPainter painter(&canvas);
    player->Paint(painter);  // nothing loaded: nothing drawn
  }
  QCOMPARE(canvas.pixel(0, 0), 0xFF000000u);

  QImage red(4, 2, QImage::Format_RGB32);
  red.fill(kRed);
  const Bytes png = Encode(red, "PNG");
  QVERIFY(player->LoadFromGlobal(png, static_cast<uint32_t>(png.size())));
  QVERIFY(player->StartShow());
  {
    QPainter painter(&canvas);
    player->Paint(painter);  // 1:1 at the top left
  }
  QCOMPARE(canvas.pixel(3, 1), kRed);
  QCOMPARE(canvas.pixel(4, 1), 0xFF000000u);
  QCOMPARE(canvas.pixel(0, 2), 0xFF000000u);

  canvas.fill(Qt::black);
  player->SetFitRect({0, 0, 8, 8});  // scale 2: 8 x 4 at (0, 2)
  {
    QPainter painter(&canvas);
    player->Paint(painter);
  }
  for (int y = 0; y < 8; ++y) {
    const QRgb want = (y >= 2 && y < 6) ? kRed : 0xFF000000u;
    QCOMPARE(canvas.pixel(0, y), want);
    QCOMPARE(canvas.pixel(7, y), want);
  }
}

QTEST_GUILESS_MAIN(PicturePlayerTest)
#include "picture_player_test.moc"
