// The subtitle bitmap maps: layout with fixed metrics (exact), the outline and shadow
// steps on single pixels, the colour rules with a real font (DejaVu), the fitting
// helpers, the bitmap rectangle handed to the encoder, and text frames rendered to DVD
// sub-pictures that FFmpeg's dvdsub decoder reads back.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <set>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "subtitles/subtitle/AvSubtitleMap.h"
#include "subtitles/subtitle/SPUH.h"
#include "subtitles/subtitlefile/SrtSubtitleFile.h"
#include "subtitles/subtitlefile/SubPalette.h"
#include "subtitles/subtitle/SubtitleFit.h"
#include "subtitles/subtitlefile/SubtitleFrameList.h"
#include "subtitles/subtitle/SubtitleMap32.h"
#include "subtitles/subtitle/TextFrameDrawing.h"
#include "dvd/subtitlestyle/TypeSettingList.h"
#include "subtitles/subtitle/tests/FixedMetrics.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvPackets.h"

namespace {

const TFixedMetrics kFixed;

// 720 x 576, no wrapping, distinct colours; a 32-pixel DejaVu font.
void PlainStyle(TTypeSettingEntry& s) {
  s.SetRenderResX(720);
  s.SetRenderResY(576);
  TFont font;
  font.Name = "DejaVu Sans";
  font.Height = -32;
  font.Color = 0xFFFFFF;
  s.SetFont(font);
  s.SetBackGroundColor(0x00102030);
  s.SetTextColor(0xFFFFFFFF);
  s.SetOutlineColor(0xFF000000);
  s.SetShadowColor(0xFF404040);
  s.SetLeftMargin(40);
  s.SetRightMargin(40);
  s.SetVertMargin(30);
  s.SetAlign(STTA_BOTTOM_CENTER);
  s.SetOutlineSize(0);
  s.SetShadowOffset(0);
  s.SetWrapStyle(WS_NO_WORDWRAP);
  s.SetLineBreak(0);
  s.SetScaleX(100);
  s.SetScaleY(100);
  s.SetBitmap32Renderer(true);
}

// Reaches the map's buffers to drive the painting steps on chosen pixels.
template <class Base>
class Probe : public Base {
 public:
  using Base::Base;
  void Prepare(QRect rect, int colours = 1) {
    this->ResizeBuffers();
    this->FFrameBuffer.fill(0u);
    this->final_rect = rect;
    this->FNumberOfColors = colours;
  }
  QImage& Frame() { return this->FFrameBuffer; }
};

std::set<uint32_t> ValuesIn(const QImage& frame, const QRect& rect) {
  std::set<uint32_t> seen;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) seen.insert(frame.pixel(x, y) & 0xFF);
  return seen;
}

class SubtitleMap : public ::testing::Test {
 protected:
  TTypeSettingEntry style;
  void SetUp() override { PlainStyle(style); }
};

TEST_F(SubtitleMap, LayoutPlacesTheTextByAlignmentMarginsOutlineAndShadow) {
  struct Case {
    const char* text;
    E_Subtitle_Align align;
    int outline, shadow;
    E_Subtitle_Align shadow_align;
    QRect rect;  // 10 pixels a character, 32 a line
  } cases[] = {
      // Between the margins, the bottom edge at 576 - 30 whatever the outline.
      {"Hello", STTA_BOTTOM_CENTER, 2, 0, STTA_BOTTOM_RIGHT, QRect(333, 510, 54, 36)},
      {"Hello", STTA_BOTTOM_CENTER, 0, 0, STTA_BOTTOM_RIGHT, QRect(335, 514, 50, 32)},
      // A SubStation alignment 7 is top right, whatever the style says.
      {"{\\a7}Hello", STTA_BOTTOM_LEFT, 2, 0, STTA_BOTTOM_RIGHT, QRect(626, 30, 54, 36)},
      // A position: the centre column centred on it, the bottom row ending on it.
      {"{\\pos(360,300)}Hello", STTA_BOTTOM_CENTER, 2, 0, STTA_BOTTOM_RIGHT, QRect(333, 262, 54, 36)},
      {"ab<br>cdef", STTA_MIDDLE_LEFT, 2, 0, STTA_BOTTOM_RIGHT, QRect(40, 250, 44, 72)},
      // Room for the shadow on its side.
      {"Hello", STTA_TOPRIGHT, 0, 3, STTA_BOTTOM_RIGHT, QRect(630, 30, 53, 35)},
      {"Hello", STTA_TOPLEFT, 0, 3, STTA_TOPLEFT, QRect(37, 27, 53, 35)},
  };
  for (const Case& c : cases) {
    style.SetAlign(c.align);
    style.SetOutlineSize(static_cast<quint16>(c.outline));
    style.SetShadowOffset(static_cast<quint16>(c.shadow));
    style.SetShadowAlign(c.shadow_align);
    style.SetLineSpacing(c.rect.height() == 72 ? 4 : 0);
    TSubtitleMap8 map(&style);
    map.SetMetrics(&kFixed);
    map.SetText(c.text);
    map.Render(true);
    EXPECT_EQ(map.final_rect, c.rect) << c.text << " align " << c.align;
  }
}

TEST_F(SubtitleMap, OutlineGrowsBySquaresOrDiamondsAndTheShadowFollowsItsSide) {
  style.SetOutlineSize(3);
  for (bool full : {true, false}) {
    style.SetFullConnexity(full);
    Probe<TSubtitleMap8> map(&style);
    map.Prepare(QRect(10, 10, 21, 21));
    map.Frame().setPixel(20, 20, 1);
    map.CopyIndicesToBuffer();
    for (int k = 0; k < 3; ++k) map.OutlineStep();
    map.WriteBackIndices();
    for (int y = 10; y <= 30; ++y)
      for (int x = 10; x <= 30; ++x) {
        const int dx = std::abs(x - 20), dy = std::abs(y - 20);
        const bool inside = full ? std::max(dx, dy) <= 3 : dx + dy <= 3;
        const uint32_t want = dx == 0 && dy == 0 ? 1 : inside ? 2 : 0;
        ASSERT_EQ(map.Frame().pixel(x, y) & 0xFF, want) << x << "," << y << (full ? " full" : " four");
      }
  }
  // The index map as a rectangle: packed to the text, or the whole frame from line 0.
  {
    Probe<TSubtitleMap8> map(&style);
    map.Prepare(QRect(10, 20, 4, 3));
    map.Frame().setPixel(11, 21, 2);
    const TAVSubtitleRect* whole = map.SubtitleRect();
    EXPECT_EQ(QRect(whole->x, whole->y, whole->w, whole->h), QRect(0, 0, 720, 576));
    EXPECT_EQ(whole->pict.data[0][21 * 720 + 11], 2);
    map.SetMapBitmapToRect(true);
    const TAVSubtitleRect* packed = map.SubtitleRect();
    EXPECT_EQ(QRect(packed->x, packed->y, packed->w, packed->h), QRect(10, 20, 4, 3));
    EXPECT_EQ(packed->pict.linesize[0], 4);
    EXPECT_EQ(packed->pict.data[0][1 * 4 + 1], 2);
    EXPECT_EQ(packed->nb_colors, 4);
  }
  // The shadow: one step of ShadowOffset towards ShadowAlign, only for one colour.
  style.SetShadowOffset(2);
  style.SetShadowAlign(STTA_BOTTOM_RIGHT);
  for (int colours : {1, 2}) {
    Probe<TSubtitleMap8> map(&style);
    map.Prepare(QRect(10, 10, 21, 21), colours);
    map.Frame().setPixel(20, 20, 1);
    map.CopyIndicesToBuffer();
    map.ShadowStep();
    map.WriteBackIndices();
    EXPECT_EQ(map.Frame().pixel(22, 22) & 0xFF, colours == 1 ? 3u : 0u);
  }
}

TEST_F(SubtitleMap, ColoursOfTheTextDecideOutlineShadowAndBox) {
  style.SetShadowAlign(STTA_BOTTOM_RIGHT);
  style.SetFullConnexity(true);
  auto render = [&](const char* text, int outline, int shadow, bool box) {
    style.SetOutlineSize(static_cast<quint16>(outline));
    style.SetShadowOffset(static_cast<quint16>(shadow));
    style.SetOpaqueBox(box);
    TSubtitleMap8 map(&style);
    map.SetText(text);
    map.Render(true);
    return std::pair(map.Bitmap().copy(), map.final_rect);
  };
  // A second colour takes the shadow's entry, a third the outline's.
  struct Case {
    const char* text;
    bool outline, shadow;
  } cases[] = {
      {"Wag it", true, true},
      {"Wag <font color=\"#FF0000\">it</font>", true, false},
      {"W<font color=\"#FF0000\">a</font><font color=\"#00FF00\">g</font>", false, false},
  };
  // The outline moves the text, so it is seen in the number of pixels drawn; the shadow
  // moves nothing.
  auto drawn = [](const QImage& frame) {
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) n += (frame.pixel(x, y) & 0xFF) != 0;
    return n;
  };
  for (const Case& c : cases) {
    const QImage both = render(c.text, 2, 2, false).first;
    EXPECT_EQ(drawn(both) > drawn(render(c.text, 0, 2, false).first), c.outline) << c.text;
    EXPECT_EQ(both != render(c.text, 2, 0, false).first, c.shadow) << c.text;
  }
  EXPECT_EQ(ValuesIn(render("Wag it", 2, 2, false).first, QRect(0, 0, 720, 576)), (std::set<uint32_t>{0, 1, 2, 3}));
  // The box in the shadow's entry, with neither outline nor shadow.
  const auto [boxed, rect] = render("Wag it", 2, 2, true);
  EXPECT_EQ(ValuesIn(boxed, rect), (std::set<uint32_t>{1, 3}));
  EXPECT_EQ(ValuesIn(boxed, QRect(0, 0, 720, 576)), (std::set<uint32_t>{0, 1, 3}));
}

TEST_F(SubtitleMap, FittingHelpers) {
  EXPECT_TRUE(SubtitleTextFits("Hello", style, &kFixed));
  // Margins wider than the frame: no text ever fits.
  style.SetLeftMargin(400);
  style.SetRightMargin(400);
  QString text = "never fits";
  EXPECT_FALSE(TruncateSubtitleText(text, style, &kFixed));
  EXPECT_EQ(text, "");
  // 50 of 80 pixels: "Hello, wor" is 100.
  style.SetLeftMargin(320);
  style.SetRightMargin(320);
  text = "Hello, world";
  EXPECT_TRUE(TruncateSubtitleText(text, style, &kFixed));
  EXPECT_EQ(text, "Hello, w");
  // 12 pixels of height: 9 points (12 pixels) fit, 10 (13) do not.
  style.SetLeftMargin(0);
  style.SetRightMargin(0);
  style.SetRenderResY(42);
  TFont font = style.Font();
  font.SetSize(12);
  style.SetFont(font);
  EXPECT_TRUE(ShrinkSubtitleFont("Hi", style, &kFixed));
  EXPECT_EQ(style.Font().Size(), 9);
  style.SetRenderResY(2);
  EXPECT_FALSE(ShrinkSubtitleFont("Hi", style, &kFixed));
}

TEST_F(SubtitleMap, TextPlacedOutsideTheFrameDrawsNothing) {
  for (const char* text : {"{\\pos(5000,-3000)}far away", "{\\pos(-900,9000)}far away", ""}) {
    TAvSubtitleMap map(&style);
    map.SetText(text);
    map.Render(true);
    TAVSubtitle avs{};
    EXPECT_FALSE(map.Build_AvSubtitle(avs, 720, 576)) << text;
    EXPECT_EQ(avs.num_rects, 0u);
    TSubtitleMap32 map32(&style);
    map32.SetText(text);
    map32.Render32(true);
  }
}

TEST_F(SubtitleMap, TrueColourDrawsShadowOutlineAndTextInTheirColours) {
  style.SetOutlineSize(2);
  style.SetShadowOffset(3);
  style.SetShadowAlign(STTA_BOTTOM_RIGHT);
  style.SetTextColor(0xFFFFFF00);
  style.SetOutlineColor(0xFF0000FF);
  style.SetShadowColor(0x80FF0000);
  style.SetAntiAlias(3);
  TSubtitleMap32 map(&style);
  map.SetText("Wag it");
  map.Render32(true);
  std::map<uint32_t, int> rgb;
  for (int y = 0; y < 576; ++y)
    for (int x = 0; x < 720; ++x)
      if (const QRgb p = map.Bitmap().pixel(x, y); qAlpha(p) == 255) ++rgb[p & 0xFFFFFF];
  EXPECT_GT(rgb[0xFFFF00], 100);  // text
  EXPECT_GT(rgb[0x0000FF], 100);  // outline
  // The shadow is half transparent, never opaque.
  EXPECT_EQ(rgb.count(0xFF0000), 0u);
  int shadow = 0;
  for (int y = 0; y < 576; ++y)
    for (int x = 0; x < 720; ++x)
      if (const QRgb p = map.Bitmap().pixel(x, y); (p & 0xFFFFFF) == 0xFF0000 && qAlpha(p) > 0) ++shadow;
  EXPECT_GT(shadow, 50);
}

class BitmapForTheEncoder : public SubtitleMap {
 protected:
  void SetUp() override {
    SubtitleMap::SetUp();
    ASSERT_TRUE(LoadAvLibraries(false));
    InstallSubtitleTextDrawing();
  }
};

TEST_F(BitmapForTheEncoder, OddRectanglesGrowToEvenOnesOnePixelOn) {
  Probe<TAvSubtitleMap> map(&style);
  const QRect text(101, 51, 333, 45);
  map.Prepare(text);
  for (int y = 0; y < 576; ++y)
    for (int x = 0; x < 720; ++x) map.Frame().setPixel(x, y, 0xFF000000u | static_cast<uint32_t>((x + 2 * y) % 6));
  TAVSubtitle avs{};
  ASSERT_TRUE(map.Build_AvSubtitle(avs, 720, 576));
  ASSERT_EQ(avs.num_rects, 1u);
  const TAVSubtitleRect& r = *avs.rects[0];
  EXPECT_EQ(QRect(r.x, r.y, r.w, r.h), QRect(102, 52, 334, 46));
  EXPECT_EQ(r.nb_colors, 4);
  EXPECT_EQ(r.pict.linesize[0], 334);
  for (int y = 0; y < 46; ++y)
    for (int x = 0; x < 334; ++x) {
      const int v = (101 + x + 2 * (51 + y)) % 6;
      const int want = x == 333 || y == 45 || v >= 4 ? 0 : v;
      ASSERT_EQ(r.pict.data[0][y * 334 + x], want) << x << "," << y;
    }
  uint32_t palette[4];
  std::memcpy(palette, r.pict.data[1], sizeof palette);
  EXPECT_EQ(palette[0], SwapRedBlue(style.BackGroundColor()));
  EXPECT_EQ(palette[1], SwapRedBlue(style.TextColor()));
  EXPECT_EQ(palette[2], SwapRedBlue(style.OutlineColor()));
  EXPECT_EQ(palette[3], SwapRedBlue(style.ShadowColor()));

  // 576 to 480 lines is scaled; 700 x 560 and 720 x 540 stay as they are.
  struct Case {
    QSize target;
    QRect rect;
  } cases[] = {{{720, 480}, QRect(102, 44, 334, 38)},
               {{700, 560}, QRect(102, 52, 334, 46)},
               {{720, 540}, QRect(102, 52, 334, 46)}};
  for (const Case& c : cases) {
    ASSERT_TRUE(map.Build_AvSubtitle(avs, c.target.width(), c.target.height()));
    const TAVSubtitleRect& s = *avs.rects[0];
    EXPECT_EQ(QRect(s.x, s.y, s.w, s.h), c.rect) << c.target.width() << "x" << c.target.height();
    EXPECT_EQ(s.pict.linesize[0], s.w);
  }
  FreeAvSubtitle(avs);

  // Nothing drawn: false, the record untouched.
  map.Prepare(QRect(10, 10, 0, 5));
  TAVSubtitle untouched{};
  untouched.num_rects = 0;
  EXPECT_FALSE(map.Build_AvSubtitle(untouched, 720, 576));
  EXPECT_EQ(untouched.rects, nullptr);
}

TEST_F(BitmapForTheEncoder, ScaledRectanglesStayInsideTheTarget) {
  struct Case {
    int x, w, tx, tw;
  } cases[] = {
      {690, 40, 340, 20},  // past the edge: moved left while narrower than x
      {2, 800, 2, 358},    // wider than its x: narrowed
      {100, 200, 50, 100},
  };
  for (const Case& c : cases) {
    TAVSubtitle avs{};
    ASSERT_TRUE(AllocAvSubtitleRects(avs, 1));
    TAVSubtitleRect& r = *avs.rects[0];
    r.x = c.x, r.w = c.w, r.y = 0, r.h = 2;
    r.pict.linesize[0] = c.w;
    r.pict.data[0] = static_cast<uint8_t*>(Avutil().av_mallocz(static_cast<size_t>(c.w) * 2));
    r.pict.data[0][0] = 3;
    RescaleAvSubtitle(avs, QSize(720, 576), QSize(360, 288));
    EXPECT_EQ(r.x, c.tx);
    EXPECT_EQ(r.w, c.tw);
    EXPECT_LE(r.x + r.w, 360);
    EXPECT_EQ(r.pict.data[0][0], 3);
    FreeAvSubtitle(avs);
  }
}

// A SubRip file's frames rendered to DVD packets, read by FFmpeg's dvdsub decoder.
TEST_F(BitmapForTheEncoder, TextFramesBecomeSubPicturesFfmpegReads) {
  QTemporaryDir dump;
  SetSttDumpFolder(qEnvironmentVariable("FENWIX_STT_DUMP", dump.path()));
  TSubtitleFrameList list;
  TSrtSubtitleFile file(nullptr, &list);
  file.Memory_Stream() =
      "1\n00:00:01,000 --> 00:00:03,500\nHello, <i>world</i>!\n\n"
      "2\n00:00:04,000 --> 00:00:06,000\nTwo lines of text,\nthe second one <font color=\"#FFFF00\">yellow</font>\n\n"
      "3\n00:00:07,000 --> 00:00:09,000\n{\\an8}At the top\n";
  ASSERT_TRUE(file.Load(0));
  ASSERT_EQ(list.Count(), 3);
  TTypeSettingEntry* s = file.TypeSettings().GetDefaultSetting();
  ASSERT_NE(s, nullptr);
  TFont font = s->Font();
  font.Name = "DejaVu Sans";
  s->SetFont(font);
  list.Init();
  // The output palette gets the colours it lacks.
  TSub_Palette palette;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
  for (bool pal : {true, false}) {
    list.Setcurrent_frame_index(0);
    list.Init();
    int k = 0;
    while (list.have_remaining_frame()) {
      const int64_t from = list.current_frame()->FromMs;
      AVPacket* pkt = av_packet_alloc();
      const int size = list.build_avpacket(pkt, pal, palette);
      ASSERT_GT(size, 0) << k;
      EXPECT_EQ(pkt->pts, from * 90);
      AVCodecContext* ctx = avcodec_alloc_context3(codec);
      ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
      AVSubtitle sub{};
      int got = 0;
      ASSERT_GE(avcodec_decode_subtitle2(ctx, &sub, &got, pkt), 0);
      ASSERT_TRUE(got);
      ASSERT_EQ(sub.num_rects, 1u);
      const AVSubtitleRect& r = *sub.rects[0];
      const int height = pal ? 576 : 480;
      EXPECT_GE(r.x, 0);
      EXPECT_LE(r.x + r.w, 720);
      EXPECT_LE(r.y + r.h, height);
      if (k < 2) {
        EXPECT_GT(r.y, height / 2) << "bottom row";
      } else {
        EXPECT_LT(r.y + r.h, height / 2) << "top row";
      }
      // The stop falls on the last whole frame of the duration.
      const int delay = std::max(MsToSpuDelay(pal, static_cast<int>(list.Items(k)->DurationMs)), pal ? 3 : 2);
      EXPECT_EQ(sub.end_display_time, static_cast<uint32_t>(SpuDelayToMs(delay)));
      EXPECT_FALSE(r.flags & AV_SUBTITLE_FLAG_FORCED);
      avsubtitle_free(&sub);
      avcodec_free_context(&ctx);
      av_packet_free(&pkt);
      ++k;
    }
    EXPECT_EQ(k, 3);
  }
  EXPECT_EQ(file.Built_Entries(), 6);
  EXPECT_GE(palette.color_used(), 2);
  // The frames' pictures went to the dump folder.
  EXPECT_EQ(QDir(SttDumpFolder()).entryList({"*.png"}).size(), 3);
  SetSttDumpFolder(QString());
}

}  // namespace
