// Painting a colour into each layout, clipped to the picture; one pixel's RGB to YUV.
#include <gtest/gtest.h>

#include <vector>

#include "picture/core/tests/TestPicture.h"

namespace {

TEST(FillPictureRectTest, PixelLayouts) {
  const struct {
    EPixelFormat format;
    uint8_t r, g, b, a;
    // Worked from the bit layout: red 255 in 5:6:5 is 0xF800, stored as 00 F8 little-endian and F8
    // 00 big-endian. Grey formats hold limited-range luma, 16 for black and 235 for white; GRAY16
    // repeats it in both bytes.
    TBytes pixel;  // the bytes of pixel (0, 0)
  } cases[] = {
      {PFMT_RGB565LE, 255, 0, 0, 0, {0x00, 0xF8}}, {PFMT_RGB565BE, 255, 0, 0, 0, {0xF8, 0x00}},
      {PFMT_BGR565LE, 255, 0, 0, 0, {0x1F, 0x00}}, {PFMT_RGB555BE, 0, 255, 0, 0, {0x03, 0xE0}},
      {PFMT_BGR555LE, 0, 0, 255, 0, {0x00, 0x7C}}, {PFMT_RGB444BE, 255, 0, 255, 0, {0x0F, 0x0F}},
      {PFMT_BGR444LE, 255, 0, 0, 0, {0x0F, 0x00}}, {PFMT_ARGB32, 1, 2, 3, 4, {4, 1, 2, 3}},
      {PFMT_RGBA32, 1, 2, 3, 4, {1, 2, 3, 4}},     {PFMT_ABGR32, 1, 2, 3, 4, {4, 3, 2, 1}},
      {PFMT_BGRA32, 1, 2, 3, 4, {3, 2, 1, 4}},     {PFMT_RGB24, 1, 2, 3, 4, {1, 2, 3}},
      {PFMT_BGR24, 1, 2, 3, 4, {3, 2, 1}},         {PFMT_RGB8, 255, 0, 0, 0, {0xC0}},
      {PFMT_BGR8, 255, 0, 0, 0, {0x07}},           {PFMT_RGB4_BYTE, 0, 255, 255, 0, {0x07}},
      {PFMT_BGR4_BYTE, 255, 0, 0, 0, {0x01}},      {PFMT_GRAY8, 255, 255, 255, 0, {235}},
      {PFMT_GRAY16LE, 0, 0, 0, 0, {16, 16}},       {PFMT_Y400A, 0, 0, 0, 9, {16, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(PixelFormatTable[c.format].name);
    TPicture p;
    ASSERT_TRUE(AllocPicture(p, 6, 3, c.format, false, false));
    FillPictureRect(p, PictureRect(p), c.r, c.g, c.b, c.a);
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 6; ++x) ASSERT_EQ(Bytes(PicturePixelPtr(p, 0, x, y), c.pixel.size()), c.pixel);
  }
}

TEST(FillPictureRectTest, YuvPlanes) {
  const struct {
    EPixelFormat format;
    uint8_t grey;
    uint8_t y;
  } cases[] = {{PFMT_YUV420P, 0, 16}, {PFMT_YUV420P, 255, 235}, {PFMT_YUVJ420P, 0, 0}, {PFMT_YUVJ420P, 255, 255}};
  for (const auto& c : cases) {
    TPicture p;
    ASSERT_TRUE(AllocPicture(p, 7, 5, c.format, true, true));
    FillPictureRect(p, PictureRect(p), c.grey, c.grey, c.grey, 200);
    uint8_t y, u, v;
    // The expected chroma comes from the converter itself, so only luma is pinned to constants
    // here; the RgbColorToYuv test pins the chroma values.
    RgbColorToYuv(c.grey, c.grey, c.grey, c.format == PFMT_YUVJ420P, y, u, v);
    EXPECT_EQ(y, c.y);
    for (uint32_t row = 0; row < 5; ++row) {
      EXPECT_EQ(Bytes(PicturePixelPtr(p, 0, 0, row), 7), TBytes(7, c.y));
      EXPECT_EQ(Bytes(PicturePixelPtr(p, 3, 0, row), 7), TBytes(7, 200));
      // An odd size still paints its last chroma column and line.
      EXPECT_EQ(Bytes(PicturePixelPtr(p, 1, 0, row), 4), TBytes(4, u));
      EXPECT_EQ(Bytes(PicturePixelPtr(p, 2, 0, row), 4), TBytes(4, v));
    }
  }
}

TEST(FillPictureRectTest, ClipsToThePicture) {
  TPicture p;
  ASSERT_TRUE(AllocPicture(p, 8, 4, PFMT_GRAY8, false, true));
  // A known background is needed because whole lines are compared at the end.
  for (uint32_t y = 0; y < 4; ++y) std::fill_n(PicturePixelPtr(p, 0, 0, y), 8, 0);
  FillPictureRect(p, {6, -3, 20, 2}, 255, 255, 255, 0);
  FillPictureRect(p, {9, 0, 12, 4}, 255, 255, 255, 0);  // wholly outside
  FillPictureRect(p, {3, 3, 3, 4}, 255, 255, 255, 0);   // empty
  for (uint32_t y = 0; y < 4; ++y)
    EXPECT_EQ(Bytes(PicturePixelPtr(p, 0, 0, y), 8), y < 2 ? (TBytes{0, 0, 0, 0, 0, 0, 235, 235}) : TBytes(8, 0));
}

TEST(FillPictureRectTest, FourBitEdgesPaintOnlyTheirPixels) {
  TPicture p;
  ASSERT_TRUE(AllocPicture(p, 8, 1, PFMT_RGB4, false, true));
  std::fill_n(p.data[0], 4, 0);
  FillPictureRect(p, {1, 0, 6, 1}, 255, 255, 255, 0);  // pixels 1 to 5
  // Two pixels share a byte, the even one in the high nibble. Pixel 1 is the low nibble of byte 0,
  // and pixels 2 to 5 fill bytes 1 and 2.
  EXPECT_EQ(Bytes(p.data[0], 4), (TBytes{0x0F, 0xFF, 0xFF, 0x00}));
  // Red is the top bit of the 1:2:1 nibble, hence 8, and pixel 7 in the low nibble must stay 0.
  FillPictureRect(p, {6, 0, 7, 1}, 255, 0, 0, 0);  // red, pixel 6 (high nibble)
  EXPECT_EQ(p.data[0][3], 0x80);
}

TEST(FillPictureRectTest, PalettesAndUnpaintedLayoutsStayAsTheyWere) {
  for (EPixelFormat f :
       {PFMT_PAL8, PFMT_YUVPAL16, PFMT_YUYV422, PFMT_NV12, PFMT_RGB48LE, PFMT_YUV420P16LE, PFMT_MONOBLACK}) {
    TPicture p;
    ASSERT_TRUE(AllocPicture(p, 8, 2, f, false, false));
    // The pattern covers the padding and the palette or chroma behind the first plane, so a stray
    // write anywhere in the main buffer shows.
    std::fill_n(p.data[0], p.buffer_size, 0x5A);
    FillPictureRect(p, PictureRect(p), 255, 255, 255, 255);
    EXPECT_EQ(Bytes(p.data[0], size_t(p.buffer_size)), TBytes(size_t(p.buffer_size), 0x5A)) << PixelFormatTable[f].name;
  }
  TQelPictureBase hw{};
  ASSERT_FALSE(AllocPicture(hw, 8, 2, PFMT_DXVA2_VLD, false, false));
  FillPictureRect(hw, PictureRect(hw), 1, 2, 3, 4);  // no planes: nothing to do, no crash
}

TEST(FillPictureRectTest, RgbColorToYuv) {
  const struct {
    uint8_t r, g, b;
    bool full;
    uint8_t y, u, v;
  } cases[] = {
      {0, 0, 0, false, 16, 128, 128},
      {0, 0, 0, true, 0, 128, 128},
      {255, 0, 0, true, 76, 86, 255},
      {0, 0, 255, true, 29, 255, 108},
      // Each term rounded on its own tints white.
      {255, 255, 255, false, 235, 130, 131},
      {255, 255, 255, true, 255, 131, 130},
  };
  for (const auto& c : cases) {
    uint8_t y, u, v;
    RgbColorToYuv(c.r, c.g, c.b, c.full, y, u, v);
    // Cast to int so that a failure prints numbers; uint8_t would print as characters.
    EXPECT_EQ((std::tuple{int(y), int(u), int(v)}), (std::tuple{int(c.y), int(c.u), int(c.v)}))
        << int(c.r) << "," << int(c.g) << "," << int(c.b) << " full " << c.full;
  }
}

}  // namespace
