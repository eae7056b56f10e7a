// The DVD sub-picture codec: the line coding and the unit layout byte by byte, then
// against outside coders: FFmpeg's dvdsub decoder reads our units to the same
// rectangles, bitmaps, end times and forced flags; units that spumux makes from PNGs
// decode in ours to the PNG's pixels; spuunmux turns our units back into our bitmaps.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <random>
#include <set>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "subtitles/subtitle/SPUH.h"
#include "subtitles/subtitlefile/SubPalette.h"
#include "subtitles/subtitle/tests/VobPack.h"
#include "foundation/streams/tests/MemoryStream.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvSubtitle.h"
#include "tests/support/RunTool.h"

namespace {

using Bitmap = std::vector<uint8_t>;  // w x h palette indices

// A bitmap-subtitle record of one rectangle; freed with it.
struct Record {
  TAVSubtitle s{};
  Record(int x, int y, int w, int h, const Bitmap& pixels, std::vector<uint32_t> palette, uint32_t end_ms,
         bool forced = false, bool pal = true) {
    EXPECT_TRUE(AllocAvSubtitleRects(s, 1));
    TAVSubtitleRect& r = *s.rects[0];
    r.x = x, r.y = y, r.w = w, r.h = h;
    r.nb_colors = static_cast<int>(palette.size());
    r.pict.linesize[0] = w;
    r.pict.data[0] = static_cast<uint8_t*>(Avutil().av_mallocz(static_cast<size_t>(w * h) + 1));
    if (!pixels.empty()) std::memcpy(r.pict.data[0], pixels.data(), pixels.size());
    r.pict.data[1] = static_cast<uint8_t*>(Avutil().av_mallocz(1024));
    std::memcpy(r.pict.data[1], palette.data(), 4 * palette.size());
    s.end_display_time = end_ms;
    s.ForceDisplay = forced;
    s.Pal = pal;
  }
  ~Record() { FreeAvSubtitle(s); }
};

// Opaque RGBA values (alpha in the top byte, red lowest), so FFmpeg crops nothing.
const std::vector<uint32_t> kOpaque = {0xFF000000u, 0xFFFFFFFFu, 0xFF0000FFu, 0xFF808080u};

struct Decoded {
  bool ok = false;
  int x = 0, y = 0, w = 0, h = 0;
  Bitmap pixels;
  uint32_t end = 0;
  bool forced = false;
};

Decoded FfmpegDecode(const uint8_t* data, int size) {
  Decoded d;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  EXPECT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
  AVPacket* pkt = av_packet_alloc();
  EXPECT_EQ(av_new_packet(pkt, size), 0);
  std::memcpy(pkt->data, data, static_cast<size_t>(size));
  AVSubtitle sub{};
  int got = 0;
  if (avcodec_decode_subtitle2(ctx, &sub, &got, pkt) >= 0 && got && sub.num_rects == 1) {
    const AVSubtitleRect& r = *sub.rects[0];
    d = {true, r.x, r.y, r.w, r.h, {}, sub.end_display_time, (r.flags & AV_SUBTITLE_FLAG_FORCED) != 0};
    for (int y = 0; y < r.h; ++y)
      d.pixels.insert(d.pixels.end(), r.data[0] + static_cast<std::ptrdiff_t>(y) * r.linesize[0],
                      r.data[0] + static_cast<std::ptrdiff_t>(y) * r.linesize[0] + r.w);
  }
  avsubtitle_free(&sub);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return d;
}

// Our own decoder's first rectangle.
Decoded OurDecode(TSPUH& unit) {
  Decoded d;
  TAVSubtitle s{};
  if (unit.StoreToAvSubtitle(s, nullptr) == 1) {
    const TAVSubtitleRect& r = *s.rects[0];
    d = {true, r.x, r.y, r.w, r.h, {}, s.end_display_time, s.ForceDisplay};
    for (int y = 0; y < r.h; ++y)
      d.pixels.insert(d.pixels.end(), r.pict.data[0] + static_cast<std::ptrdiff_t>(y) * r.pict.linesize[0],
                      r.pict.data[0] + static_cast<std::ptrdiff_t>(y) * r.pict.linesize[0] + r.w);
  }
  FreeAvSubtitle(s);
  return d;
}

std::vector<uint8_t> Encode(const TAVSubtitle& s, TSub_Palette* P = nullptr) {
  TSPUH unit;
  const int size = unit.BuildFromAvSubtitle(s, P);
  return {unit.Data(), unit.Data() + size};
}

// The coded bytes of a one-line rectangle: its top field.
std::vector<uint8_t> CodedLine(const Bitmap& line) {
  Record r(0, 0, static_cast<int>(line.size()), 1, line, kOpaque, 0);
  const std::vector<uint8_t> unit = Encode(r.s);
  const int table = unit[2] << 8 | unit[3];
  return {unit.begin() + 4, unit.begin() + table};
}

class SpuCodec : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadAvLibraries(false)); }
};

Bitmap Runs(std::initializer_list<std::pair<int, uint8_t>> runs) {
  Bitmap b;
  for (auto [n, v] : runs) b.insert(b.end(), static_cast<size_t>(n), v);
  return b;
}

TEST_F(SpuCodec, LinesAreRunLengthCodedWithinFourteenHundredFortyBits) {
  Bitmap alternating;
  for (int x = 0; x < 720; ++x) alternating.push_back(static_cast<uint8_t>(1 + x % 2));
  std::vector<uint8_t> full(178, 0x56);
  full.insert(full.end(), {0, 0});  // the rest of the line is filled transparent
  struct Case {
    const char* what;
    Bitmap line;
    std::vector<uint8_t> coded;
  } cases[] = {
      {"356 short codes, then fill to end", alternating, full},
      {"300 not at the end: 255 + 45", Runs({{300, 1}, {20, 2}}), {0x03, 0xFD, 0x0B, 0x50, 0x52}},
      {"64 or more to the end: fill", Runs({{30, 1}, {70, 2}}), {0x07, 0x90, 0x00, 0x20}},
      {"under 64 to the end: its length", Runs({{40, 1}, {60, 2}}), {0x0A, 0x10, 0xF2}},
      {"short runs, padded", Runs({{1, 3}, {2, 0}, {5, 1}}), {0x78, 0x15}},
  };
  for (const Case& c : cases) EXPECT_EQ(CodedLine(c.line), c.coded) << c.what;

  // FFmpeg reads the cut line the same way (it shows no picture of one line).
  Bitmap two = alternating;
  two.insert(two.end(), alternating.begin(), alternating.end());
  Record r(0, 0, 720, 2, two, kOpaque, 1000);
  const std::vector<uint8_t> unit = Encode(r.s);
  Bitmap expected(alternating.begin(), alternating.begin() + 356);
  expected.resize(720, 0);
  expected.insert(expected.end(), expected.begin(), expected.end());
  EXPECT_EQ(FfmpegDecode(unit.data(), static_cast<int>(unit.size())).pixels, expected);
}

TEST_F(SpuCodec, StopDelaysCountWholeFrames) {
  struct Case {
    bool pal;
    int ms, delay;
  } cases[] = {{true, 1500, 129}, {false, 1500, 128}, {true, 61000, 5360},    {false, 61000, 5360},
               {true, 1, 0},      {true, 0, 0},       {true, 746000, 0xFFFF}, {false, 3600000, 0xFFFF}};
  for (const Case& c : cases) EXPECT_EQ(MsToSpuDelay(c.pal, c.ms), c.delay) << c.ms << (c.pal ? " PAL" : " NTSC");

  // A unit's stop is never at its start: 3 units for PAL, 2 for NTSC.
  for (bool pal : {true, false}) {
    Record r(0, 0, 2, 2, {1, 1, 1, 1}, kOpaque, 1, false, pal);
    TSPUH unit;
    ASSERT_GT(unit.BuildFromAvSubtitle(r.s, nullptr), 0);
    ASSERT_EQ(unit.SP_DCSQT_Count(), 2);
    EXPECT_EQ(unit.GetWord(unit.GetHeader(1)->Offset()), pal ? 3 : 2);
  }
}

TEST_F(SpuCodec, UnitLayout) {
  // Without a duration one sequence, pointing at itself; an odd size is padded with 0xFF.
  Record r(10, 20, 3, 1, {1, 2, 3}, {0xFF000000u, 0xFFFFFFFFu, 0xFF0000FFu}, 0);
  TSPUH unit;
  const int size = unit.BuildFromAvSubtitle(r.s, nullptr);
  ASSERT_GT(size, 0);
  const std::vector<uint8_t> coded = CodedLine({1, 2, 3});
  const int table = 4 + static_cast<int>(coded.size());
  EXPECT_EQ(unit.SP_DCSQT_offset(), table);
  EXPECT_EQ(unit.SPDSZ(), size);
  EXPECT_EQ(size % 2, 0);
  EXPECT_EQ(size, table + 24 + (table + 24) % 2);
  ASSERT_EQ(unit.SP_DCSQT_Count(), 1);
  EXPECT_EQ(unit.GetHeader(0)->Next_Hdr(), table);
  if ((table + 24) % 2) {
    EXPECT_EQ(unit.GetByte(size - 1), 0xFF);
  }
  EXPECT_EQ(unit.GetHeader(0)->CH().PicCoord, QRect(10, 20, 3, 1));
  // Three colours are coded as they are: the contrast of each its alpha.
  EXPECT_EQ(unit.GetHeader(0)->CH().Contrast, 0x0FFF);

  // The buffer goes to the caller, who frees it.
  uint8_t* data = unit.StripBuffer();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(unit.StripBuffer(), nullptr);
  Avutil().av_free(data);

  // A unit the 16-bit size cannot hold is not made: 576 lines of 180 bytes.
  Bitmap busy(std::size_t{720} * 576);
  for (size_t k = 0; k < busy.size(); ++k) busy[k] = static_cast<uint8_t>(1 + k % 2);
  Record big(0, 0, 720, 576, busy, kOpaque, 1000);
  TSPUH too_big;
  EXPECT_EQ(too_big.BuildFromAvSubtitle(big.s, nullptr), 0);

  // Values past a short palette are outside the code: shown transparent.
  Record two(0, 0, 4, 2, {1, 3, 2, 1, 0, 1, 3, 1}, {0xFF000000u, 0xFFFFFFFFu}, 1000);
  TSPUH short_palette;
  ASSERT_GT(short_palette.BuildFromAvSubtitle(two.s, nullptr), 0);
  TSPUH reread;
  reread.LoadFromBuffer(short_palette.Data(), short_palette.Size());
  EXPECT_EQ(OurDecode(reread).pixels, (Bitmap{1, 0, 0, 1, 0, 1, 0, 1}));

  // Nothing to show: no unit.
  Record empty(0, 0, 0, 4, {}, kOpaque, 500);
  TSPUH none;
  EXPECT_EQ(none.BuildFromAvSubtitle(empty.s, nullptr), 0);
  EXPECT_EQ(none.Size(), 0);
}

TEST_F(SpuCodec, ManyColoursKeepTheFourMostFrequent) {
  // 40 palette entries; 5, 7, 9 and 11 are the frequent ones, each other one appears once.
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < 40; ++i) palette.push_back(0xFF000000u | (i * 6) << 16 | (i * 5) << 8 | i * 4);
  Bitmap pixels;
  for (int k = 0; k < 400; ++k) pixels.push_back(static_cast<uint8_t>(5 + 2 * (k % 4)));
  for (uint8_t i = 0; i < 40; ++i) pixels.push_back(i);
  Record r(0, 0, 44, 10, pixels, palette, 2000);
  TSub_Palette P;
  TSPUH unit;
  ASSERT_GT(unit.BuildFromAvSubtitle(r.s, &P), 0);
  std::set<TColor32> kept;
  for (int j = 0; j < 4; ++j) kept.insert(P.GetColor(unit.GetHeader(0)->CH().Color >> (4 * j) & 0xF) & 0xFFFFFFu);
  std::set<TColor32> frequent;
  for (int i : {5, 7, 9, 11}) frequent.insert(SwapRedBlue(palette[static_cast<size_t>(i)]) & 0xFFFFFFu);
  EXPECT_EQ(kept, frequent);
  // Every frequent pixel keeps its own code.
  const Decoded d = OurDecode(unit);
  ASSERT_TRUE(d.ok);
  std::map<uint8_t, std::set<uint8_t>> codes;
  for (size_t k = 0; k < 400; ++k) codes[pixels[k]].insert(d.pixels[k]);
  std::set<uint8_t> distinct;
  for (auto& [index, set] : codes) {
    EXPECT_EQ(set.size(), 1u);
    distinct.insert(*set.begin());
  }
  EXPECT_EQ(distinct.size(), 4u);

  // Indexes past a palette of five count as colour 0: the palette is never read past.
  Record stray(0, 0, 4, 2, {0, 1, 2, 3, 4, 9, 200, 4}, {palette.begin(), palette.begin() + 5}, 1000);
  uint8_t*& five = stray.s.rects[0]->pict.data[1];  // exactly five entries, so ASan sees a read past
  Avutil().av_free(five);
  five = static_cast<uint8_t*>(Avutil().av_malloc(20));
  std::memcpy(five, palette.data(), 20);
  TSPUH short_unit;
  EXPECT_GT(short_unit.BuildFromAvSubtitle(stray.s, nullptr), 0);
  // The same with white in the buffer past the five entries: a read past would keep white.
  Record poisoned(0, 0, 4, 2, {0, 1, 2, 3, 4, 9, 200, 4}, {palette.begin(), palette.begin() + 5}, 1000);
  uint32_t* beyond = reinterpret_cast<uint32_t*>(poisoned.s.rects[0]->pict.data[1]);
  std::fill(beyond + 5, beyond + 256, 0xFFFFFFFFu);
  TSub_Palette poisoned_palette;
  TSPUH poisoned_unit;
  ASSERT_GT(poisoned_unit.BuildFromAvSubtitle(poisoned.s, &poisoned_palette), 0);
  for (int j = 0; j < 4; ++j)
    EXPECT_NE(poisoned_palette.GetColor(poisoned_unit.GetHeader(0)->CH().Color >> (4 * j) & 0xF) & 0xFFFFFFu, 0xFFFFFFu)
        << "code " << j;
  // Nor is white what the strays map to: they come out as the darkest pixel, index 0, does.
  const Decoded p = OurDecode(poisoned_unit);
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.pixels.size(), 8u);
  EXPECT_EQ(p.pixels[5], p.pixels[0]);
  EXPECT_EQ(p.pixels[6], p.pixels[0]);
}

TEST_F(SpuCodec, FfmpegDecodesOurUnitsAsEncoded) {
  std::mt19937 rng(51);
  struct Case {
    int x, y, w, h;
    uint32_t end_ms;
    bool forced, pal;
    int max_run;
  } cases[] = {
      {0, 0, 1, 2, 40, false, true, 1},         {101, 51, 333, 45, 1500, true, true, 300},
      {2, 400, 720, 2, 61000, false, false, 8}, {16, 16, 17, 33, 4000, true, false, 70},
      {300, 500, 64, 76, 100, false, true, 1},  {0, 0, 720, 576 / 8, 2500, false, true, 1000},
  };
  for (const Case& c : cases) {
    Bitmap pixels;
    while (static_cast<int>(pixels.size()) < c.w * c.h) {
      const int run = std::uniform_int_distribution<int>(1, c.max_run)(rng);
      pixels.insert(pixels.end(), static_cast<size_t>(run), static_cast<uint8_t>(rng() % 4));
    }
    pixels.resize(static_cast<size_t>(c.w) * c.h);
    Record r(c.x, c.y, c.w, c.h, pixels, kOpaque, c.end_ms, c.forced, c.pal);
    TSPUH unit;
    const int size = unit.BuildFromAvSubtitle(r.s, nullptr);
    ASSERT_GT(size, 0);
    const Decoded ff = FfmpegDecode(unit.Data(), size);
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
    ASSERT_TRUE(ff.ok) << what;
    EXPECT_EQ(std::tie(ff.x, ff.y, ff.w, ff.h), std::tie(c.x, c.y, c.w, c.h)) << what;
    const int delay = MsToSpuDelay(c.pal, static_cast<int>(c.end_ms));
    EXPECT_EQ(ff.end, static_cast<uint32_t>(std::max(delay, c.pal ? 3 : 2) * 1024 / 90)) << what;
    EXPECT_EQ(ff.forced, c.forced) << what;
    // No line here passes the 1440 bits: both decoders give back every pixel.
    TSPUH loaded;
    ASSERT_EQ(loaded.LoadFromBuffer(unit.Data(), size), size);
    const Decoded ours = OurDecode(loaded);
    EXPECT_EQ(ours.pixels, ff.pixels) << what;
    EXPECT_EQ(ours.end, ff.end) << what;
    EXPECT_EQ(ours.forced, c.forced) << what;
    EXPECT_EQ(ff.pixels, pixels) << what;
  }
}

// A temporary folder with a short PAL program stream to mux into.
struct Tools {
  QTemporaryDir dir;
  QString mpg;
  Tools() {
    mpg = dir.filePath("t.mpg");
    const auto r =
        fenwix::test::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25",
                               "-t", "2", "-target", "pal-dvd", "-an", mpg.toStdString()});
    EXPECT_EQ(r.code, 0) << r.err;
  }
  std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
};

// The sub-picture units of a program stream's first subtitle stream, one after another.
std::vector<QByteArray> UnitsOf(const std::string& mpg, const std::string& out) {
  const auto r = fenwix::test::RunTool(
      {"ffmpeg", "-v", "error", "-y", "-i", mpg, "-map", "0:s:0", "-c", "copy", "-f", "data", out});
  EXPECT_EQ(r.code, 0) << r.err;
  QFile f(QString::fromStdString(out));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray all = f.readAll();
  std::vector<QByteArray> units;
  for (int at = 0; at + 4 <= all.size();) {
    const int n = static_cast<uint8_t>(all[at]) << 8 | static_cast<uint8_t>(all[at + 1]);
    if (n < 4) break;
    units.push_back(all.mid(at, n));
    at += n;
  }
  return units;
}

TEST_F(SpuCodec, SpumuxUnitsDecodeToThePngPixels) {
  Tools t;
  // Four colours, transparent background; content reaches every edge but the right.
  QImage png(64, 30, QImage::Format_Indexed8);
  png.setColorTable({qRgba(0, 0, 0, 0), qRgb(255, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 255)});
  png.fill(0);
  std::mt19937 rng(7);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 50; ++x) png.setPixel(x, y, (x + y) % 9 < 3 ? 0 : 1 + rng() % 3);
  png.setPixel(0, 0, 1), png.setPixel(0, 29, 2), png.setPixel(49, 0, 3);
  ASSERT_TRUE(png.save(QString::fromStdString(t.Path("a.png"))));
  QFile xml(QString::fromStdString(t.Path("x.xml")));
  ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
  xml.write(("<subpictures><stream><spu start=\"00:00:00.50\" end=\"00:00:01.50\" image=\"" + t.Path("a.png") +
             "\" force=\"yes\" xoffset=\"100\" yoffset=\"200\"/></stream></subpictures>")
                .c_str());
  xml.close();
  const std::string cmd =
      "spumux -s 0 '" + t.Path("x.xml") + "' < '" + t.mpg.toStdString() + "' > '" + t.Path("o.mpg") + "'";
  const auto r = fenwix::test::RunTool({"sh", "-c", cmd});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<QByteArray> units = UnitsOf(t.Path("o.mpg"), t.Path("units.bin"));
  ASSERT_EQ(units.size(), 1u);

  TSPUH unit;
  ASSERT_EQ(
      unit.LoadFromBuffer(reinterpret_cast<const uint8_t*>(units[0].constData()), static_cast<int>(units[0].size())),
      units[0].size());
  EXPECT_TRUE(unit.Forced());
  EXPECT_NEAR(unit.DurationMs(), 1000, 12);
  const Decoded ours = OurDecode(unit);
  ASSERT_TRUE(ours.ok);
  EXPECT_EQ(ours.x, 100);
  EXPECT_EQ(ours.y, 200);
  EXPECT_GE(ours.w, 50);
  EXPECT_EQ(ours.h, 30);
  // One code per PNG colour, and the area covers all the PNG shows.
  std::map<int, std::set<uint8_t>> codes;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 64; ++x) {
      if (x >= ours.w) {
        EXPECT_EQ(png.pixelIndex(x, y), 0);
        continue;
      }
      codes[png.pixelIndex(x, y)].insert(ours.pixels[static_cast<size_t>(y) * ours.w + x]);
    }
  std::set<uint8_t> distinct;
  for (auto& [index, set] : codes) {
    EXPECT_EQ(set.size(), 1u) << "png index " << index;
    distinct.insert(*set.begin());
  }
  EXPECT_EQ(distinct.size(), 4u);
  // And FFmpeg agrees on every pixel it keeps (it crops transparent edges).
  const Decoded ff =
      FfmpegDecode(reinterpret_cast<const uint8_t*>(units[0].constData()), static_cast<int>(units[0].size()));
  ASSERT_TRUE(ff.ok);
  for (int y = 0; y < ff.h; ++y)
    for (int x = 0; x < ff.w; ++x)
      ASSERT_EQ(ff.pixels[static_cast<size_t>(y * ff.w + x)],
                ours.pixels[static_cast<size_t>((ff.y - ours.y + y) * ours.w + ff.x - ours.x + x)]);
}

TEST_F(SpuCodec, SpuunmuxReadsOurUnitsBackToOurBitmaps) {
  Tools t;
  struct Case {
    int x, y, w, h;
    uint32_t start_ms, end_ms;
    bool forced;
  } cases[] = {{100, 400, 120, 40, 1000, 2500, false}, {36, 60, 51, 17, 3000, 3040, true}};
  QByteArray stream;
  std::vector<Bitmap> bitmaps;
  std::mt19937 rng(3);
  for (const Case& c : cases) {
    Bitmap pixels(static_cast<size_t>(c.w * c.h));
    for (auto& p : pixels) p = static_cast<uint8_t>(rng() % 7 < 3 ? 0 : 1 + rng() % 3);
    pixels[0] = 1;
    // spuunmux drops a last code that ends on the byte before the control table (FFmpeg
    // and the format do not): the last run is kept transparent, which it shows anyway.
    std::fill(pixels.end() - 4, pixels.end(), 0);
    bitmaps.push_back(pixels);
    Record r(c.x, c.y, c.w, c.h, pixels, kOpaque, c.end_ms - c.start_ms, c.forced);
    TSub_Palette P;
    P.Load_default_16_colors();
    const std::vector<uint8_t> unit = Encode(r.s, &P);
    ASSERT_LT(unit.size(), 2000u);
    stream += Pack(0x20, QByteArray(reinterpret_cast<const char*>(unit.data()), static_cast<int>(unit.size())),
                   int64_t{c.start_ms} * 90);
  }
  QFile f(QString::fromStdString(t.Path("ours.mpg")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(stream);
  f.close();
  QDir(t.dir.path()).mkdir("un");
  const auto r = fenwix::test::RunTool({"spuunmux", "-o", t.Path("un/sub"), "-s", "0", t.Path("ours.mpg")});
  ASSERT_EQ(r.code, 0) << r.err;
  QFile xml(QString::fromStdString(t.Path("un/sub.xml")));
  ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
  const QString list = QString::fromUtf8(xml.readAll());
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    // spuunmux shows hundredths, rounded from the 90 kHz clock.
    auto hms = [](double ms) {
      const long h = std::lround(ms / 10);
      return QStringLiteral("00:00:%1.%2").arg(h / 100, 2, 10, QChar(u'0')).arg(h % 100, 2, 10, QChar(u'0'));
    };
    const int delay = std::max(MsToSpuDelay(true, static_cast<int>(c.end_ms - c.start_ms)), 3);
    const double stop = c.start_ms + delay * 1024 / 90.0;
    const QString image = QStringLiteral("sub%1.png").arg(k, 5, 10, QChar(u'0'));
    EXPECT_TRUE(list.contains(QStringLiteral("start=\"%1\"").arg(hms(c.start_ms)))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("end=\"%1\"").arg(hms(stop)))) << list.toStdString() << " stop " << stop;
    EXPECT_TRUE(list.contains(QStringLiteral("xoffset=\"%1\" yoffset=\"%2\"").arg(c.x).arg(c.y))) << list.toStdString();
    const QImage png(QString::fromStdString(t.Path("un/")) + image);
    ASSERT_FALSE(png.isNull()) << image.toStdString();
    ASSERT_EQ(png.size(), QSize(c.w, c.h));
    std::map<uint8_t, std::set<QRgb>> colours;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) colours[bitmaps[k][static_cast<size_t>(y) * c.w + x]].insert(png.pixel(x, y));
    std::set<QRgb> distinct;
    for (auto& [v, set] : colours) {
      EXPECT_EQ(set.size(), 1u) << "value " << int(v);
      distinct.insert(*set.begin());
    }
    EXPECT_EQ(distinct.size(), colours.size());
  }
}

TEST_F(SpuCodec, BrokenUnitsParseWithinTheirBytes) {
  const uint8_t units[][24] = {
      // the table past the unit
      {0x00, 0x10, 0x7F, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      // field offsets and an area past the unit, a colour command cut short
      {0x00, 0x18, 0x00, 0x04, 0,    0,    0x00, 0x04, 0x05, 0xFF, 0xFF,
       0xFF, 0xFF, 0xFF, 0xFF, 0x06, 0x7F, 0xFF, 0x7F, 0xFF, 0x03, 0x12},
      // a change-colour command whose size runs past the unit, next offset backwards
      {0x00, 0x10, 0x00, 0x04, 0, 0, 0x00, 0x02, 0x07, 0xFF, 0xF0, 0x01, 0xFF},
  };
  for (const auto& bytes : units) {
    TSPUH unit;
    EXPECT_GT(unit.LoadFromBuffer(bytes, sizeof bytes), 0);
    TAVSubtitle s{};
    unit.StoreToAvSubtitle(s, nullptr);
    FreeAvSubtitle(s);
    QImage bmp;
    unit.StoreToBitmap(bmp, nullptr);
  }
  // Shorter than the declared size: the missing bytes read as zero.
  Record r(4, 4, 8, 8, Bitmap(64, 2), kOpaque, 1000);
  const std::vector<uint8_t> whole = Encode(r.s);
  TSPUH cut;
  EXPECT_EQ(cut.LoadFromBuffer(whole.data(), static_cast<int>(whole.size()) - 8), static_cast<int>(whole.size()));
  EXPECT_EQ(cut.Size(), static_cast<int>(whole.size()));
}

TEST_F(SpuCodec, UnitsAreReadOneAfterAnotherFromAStream) {
  Record a(0, 0, 8, 4, Bitmap(32, 1), kOpaque, 1000), b(8, 8, 6, 2, Bitmap(12, 2), kOpaque, 0);
  const std::vector<uint8_t> first = Encode(a.s), second = Encode(b.s);
  std::vector<uint8_t> bytes = first;
  bytes.insert(bytes.end(), second.begin(), second.end());
  bytes.insert(bytes.end(), {0, 0, 0, 0, 0x12});  // a zero size, then three bytes
  TTestMemoryStream stream(bytes);
  TSPUH unit;
  EXPECT_EQ(unit.LoadFromStream(stream), static_cast<int>(first.size()));
  EXPECT_EQ(unit.DurationMs(), SpuDelayToMs(MsToSpuDelay(true, 1000)));
  EXPECT_EQ(unit.GetBounds(), QRect(0, 0, 8, 4));
  EXPECT_EQ(unit.LoadFromStream(stream), static_cast<int>(second.size()));
  EXPECT_EQ(unit.SP_DCSQT_Count(), 1);
  EXPECT_EQ(unit.DurationMs(), 0);
  EXPECT_EQ(unit.LoadFromStream(stream), 4);
  EXPECT_EQ(unit.LoadFromStream(stream), 1);
}

TEST_F(SpuCodec, BitmapsEncodeWithTheirMostFrequentColours) {
  QImage bmp(40, 10, QImage::Format_ARGB32);
  bmp.fill(0x00000000u);
  for (int x = 0; x < 30; ++x) bmp.setPixel(x, 2, 0xFFFFFFFFu);
  for (int x = 0; x < 20; ++x) bmp.setPixel(x, 5, 0xFF000000u);
  for (int x = 0; x < 10; ++x) bmp.setPixel(x, 7, 0xFFFF0000u);
  bmp.setPixel(39, 9, 0xFF00FF00u);  // rare: drawn in its nearest kept colour
  TSub_Palette P;
  TSPUH unit;
  const int size = unit.BuildFromBitmap(bmp, 2000, 50, 60, false, &P);
  ASSERT_GT(size, 0);
  EXPECT_EQ(size, unit.SPDSZ());
  EXPECT_EQ(unit.NumberOfRects(), 1);
  EXPECT_EQ(unit.GetBounds(), QRect(50, 60, 40, 10));
  QImage back;
  ASSERT_EQ(unit.StoreToBitmap(back, &P), 1);
  const QImage area = back.copy(50, 60, 40, 10);
  for (int y : {2, 5, 7}) EXPECT_EQ(area.pixel(0, y) & 0xFFFFFFu, bmp.pixel(0, y) & 0xFFFFFFu) << y;
  const Decoded ff = FfmpegDecode(unit.Data(), size);
  ASSERT_TRUE(ff.ok);
  EXPECT_EQ(ff.end, static_cast<uint32_t>(MsToSpuDelayUnits(2000) * 1024 / 90));
}

}  // namespace
