/*
 * Paints the laid-out text in layers onto a 32-bit frame: a shadow or an opaque box first, then
 * the outline, then the text. Layout and buffers come from TSubtitleMap8. Each layer is drawn into
 * the scratch image A; shadow and outline are widened into B by StampDisk before they reach the
 * frame. The order matters, as each layer covers the one before.
 */
#include "subtitles/subtitle/SubtitleMap32.h"

#include <algorithm>

namespace {

uint32_t Alpha(TColor32 c) { return c >> 24; }

// Every pixel of A with some alpha is stamped onto B at each offset of the disk of the
// radius: B takes its colour and the larger alpha.
void StampDisk(const QImage& A, QImage& B, const QRect& area, int radius) {
  // Offset (0, 0) belongs to the disk, so radius 0 makes a plain copy and radius 1 stamps five
  // offsets. The area must lie inside A, since only positions in B are checked; an empty area
  // draws nothing.
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      if (dx * dx + dy * dy > radius * radius) continue;
      for (int y = area.top(); y <= area.bottom(); ++y) {
        const int ty = y + dy;
        if (ty < 0 || ty >= B.height()) continue;
        const auto* src = reinterpret_cast<const TColor32*>(A.constScanLine(y));
        auto* dst = reinterpret_cast<TColor32*>(B.scanLine(ty));
        for (int x = area.left(); x <= area.right(); ++x) {
          const int tx = x + dx;
          if (Alpha(src[x]) == 0 || tx < 0 || tx >= B.width()) continue;
          // Taking the larger alpha stops a faint edge pixel from weakening a solid one stamped
          // earlier.
          dst[tx] = std::max(Alpha(src[x]), Alpha(dst[tx])) << 24 | (src[x] & 0xFFFFFFu);
        }
      }
    }
}

// Source over destination, the source's alpha scaled by master / 255.
TColor32 Blend(TColor32 src, TColor32 dst, uint32_t master) {
  // With an opaque source and a master of 128, a is 128. Over an opaque destination da is 127 and
  // out 255, so a channel of 200 over 0 gives 200 * 128 / 255 = 100.
  const uint32_t a = Alpha(src) * master / 255;
  // Leaving here also keeps out above zero for the division below.
  if (a == 0) return dst;
  const uint32_t da = Alpha(dst) * (255 - a) / 255;
  const uint32_t out = a + da;
  auto channel = [&](int shift) { return ((src >> shift & 0xFF) * a + (dst >> shift & 0xFF) * da) / out << shift; };
  return out << 24 | channel(16) | channel(8) | channel(0);
}

// The source must be at least as large as the destination, whose size drives both loops.
void BlendOnto(const QImage& src, QImage& dst, uint32_t master) {
  for (int y = 0; y < dst.height(); ++y) {
    const auto* s = reinterpret_cast<const TColor32*>(src.constScanLine(y));
    auto* d = reinterpret_cast<TColor32*>(dst.scanLine(y));
    for (int x = 0; x < dst.width(); ++x) d[x] = Blend(s[x], d[x], master);
  }
}

}  // namespace

void Blur3x3(QImage& bitmap) {
  if (bitmap.width() < 3 || bitmap.height() < 3) return;
  // Neighbours are read from the copy, as the rows above have already been overwritten with
  // blurred pixels.
  const QImage copy = bitmap.copy();
  static constexpr int kWeight[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  for (int y = 1; y + 1 < bitmap.height(); ++y) {
    auto* out = reinterpret_cast<TColor32*>(bitmap.scanLine(y));
    for (int x = 1; x + 1 < bitmap.width(); ++x) {
      uint32_t pixel = 0;
      for (int shift : {0, 8, 16, 24}) {
        uint32_t sum = 0;
        for (int j = -1; j <= 1; ++j) {
          const auto* row = reinterpret_cast<const TColor32*>(copy.constScanLine(y + j));
          for (int i = -1; i <= 1; ++i) sum += (row[x + i] >> shift & 0xFF) * kWeight[j + 1][i + 1];
        }
        // The weights add up to 16, so an even area keeps its value. A lone 255 among zeros
        // becomes 63, with 31 beside it and 15 at the corners.
        pixel |= (sum >> 4) << shift;
      }
      out[x] = pixel;
    }
  }
}

TSubtitleMap32::TSubtitleMap32(const TTypeSettingEntry* style) : TSubtitleMap8(style) {}

TColor32 TSubtitleMap32::GetBackgroundColor() const { return FTypeSettingEntry->BackGroundColor(); }
TColor32 TSubtitleMap32::GetShadowColor() const { return FTypeSettingEntry->ShadowColor(); }
TColor32 TSubtitleMap32::GetTextColor() const { return FTypeSettingEntry->TextColor(); }
TColor32 TSubtitleMap32::GetOutlineColor() const { return FTypeSettingEntry->OutlineColor(); }

// FUpdate is shared with Render, so whichever of the two runs first uses up the change. Colours
// are not counted, because PaintTrueColor doesn't depend on their number.
void TSubtitleMap32::Render32(bool Clear_bitmap) {
  if (!FUpdate) return;
  PrepareLayout(false);
  PaintTrueColor(Clear_bitmap);
  FUpdate = false;
}

bool TSubtitleMap32::PaintTrueColor(bool Clear_bitmap) {
  const TTypeSettingEntry& s = *FTypeSettingEntry;
  TDrawContext context = MakeContext();
  QRect box;
  // This sets FWidth and FHeight, which Layout needs. The context points at the FFrameBuffer
  // member itself, so it stays valid when the image is replaced.
  ResizeBuffers();
  if (FFrameBuffer.isNull() || !Layout(context, box, true)) return false;
  if (Clear_bitmap) FFrameBuffer.fill(s.BackGroundColor());
  const QRect rect = ClippedRect();
  QImage A(FFrameBuffer.size(), QImage::Format_ARGB32), B(FFrameBuffer.size(), QImage::Format_ARGB32);
  // The text drawn into A in one colour, from the laid-out pen.
  auto draw_into = [&](QImage& target, TColor32 colour) {
    // A copy of the context lets each layer start from the same pen position.
    TDrawContext c = context;
    c.FrameBuffer = &target;
    c.Font.Color = colour & 0xFFFFFFu;
    FBlock->Draw32(c);
  };
  if (s.OpaqueBox()) {
    for (int y = rect.top(); y <= rect.bottom() && !rect.isEmpty(); ++y)
      std::fill_n(reinterpret_cast<TColor32*>(FFrameBuffer.scanLine(y)) + rect.left(), rect.width(), s.ShadowColor());
  } else {
    // A new QImage has undefined contents, so both images must be cleared before their alpha is
    // read.
    A.fill(0u);
    B.fill(0u);
    draw_into(A, s.ShadowColor());
    // The outline's size is added so that the shadow is cast by the outlined shape, not by the
    // bare letters.
    StampDisk(A, B, rect, s.OutlineSize() + s.ShadowRadius());
    for (int k = 0; k < s.ShadowSharpness(); ++k) Blur3x3(B);
    const int d = s.ShadowOffset(), column = s.ShadowAlign() % 3, row = s.ShadowAlign() / 3;
    // Row 0 is the bottom. An offset of 3 with alignment 2 gives column 2 and row 0, so the shadow
    // moves 3 right and 3 down; alignment 7 moves it 3 up.
    const int dx = (column - 1) * d, dy = row == 0 ? d : row == 1 ? 0 : -d;
    for (int y = 0; y < B.height(); ++y) {
      const int ty = y + dy;
      if (ty < 0 || ty >= FFrameBuffer.height()) continue;
      const auto* src = reinterpret_cast<const TColor32*>(B.constScanLine(y));
      auto* dst = reinterpret_cast<TColor32*>(FFrameBuffer.scanLine(ty));
      for (int x = 0; x < B.width(); ++x) {
        const int tx = x + dx;
        if (Alpha(src[x]) == 0 || tx < 0 || tx >= FFrameBuffer.width()) continue;
        // The shadow replaces the frame's pixel instead of blending with it. A solid pixel with a
        // shadow alpha of 128 gets 255 * 128 / 256 = 127.
        dst[tx] = (Alpha(src[x]) * Alpha(s.ShadowColor()) / 256) << 24 | (src[x] & 0xFFFFFFu);
      }
    }
  }
  if (s.OutlineSize() > 0) {
    A.fill(0u);
    B.fill(0u);
    FOffscreenBuffer = FFrameBuffer.copy();
    draw_into(A, s.OutlineColor());
    StampDisk(A, B, rect, s.OutlineSize());
    // The colour's alpha was masked off in draw_into and comes in here as the master, so it scales
    // the whole layer.
    BlendOnto(B, FFrameBuffer, Alpha(s.OutlineColor()));
  }
  A.fill(0u);
  draw_into(A, s.TextColor());
  BlendOnto(A, FFrameBuffer, Alpha(s.TextColor()));
  return true;
}
