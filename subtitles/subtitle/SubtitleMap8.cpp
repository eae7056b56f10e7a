/*
 * Lays out wrapped text in a frame and paints it as colour indices: 0 background, 1 text, 2
 * outline, 3 shadow. PrepareLayout and Layout turn the tree into line positions and final_rect;
 * Fit stops there, while Paint draws the text, copies the indices to FBufferBits, grows outline
 * and shadow in them and writes them back. SubtitleRect then offers the result as an FFmpeg
 * subtitle rectangle. The pixel passes work inside ClippedRect, which keeps their indexing within
 * the buffers.
 */
#include "subtitles/subtitle/SubtitleMap8.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

#include "subtitles/subtitle/LineWrapping.h"
#include "subtitles/subtitle/SsaTag.h"

namespace {

// Looks at the root and its first child alone, so a tag further into the text has no say in the
// placement. The result is null when neither is an SSA tag.
const TSsaTag* LeadingSsaTag(const TSrtBloc& root) {
  if (const auto* tag = dynamic_cast<const TSsaTag*>(&root)) return tag;
  return root.Count() > 0 ? dynamic_cast<const TSsaTag*>(root.Items(0)) : nullptr;
}

// What the text paints: its box with the outline, the last line's descent and the
// shadow, kept inside the frame when one is given.
QRect PaintedRect(const TTypeSettingEntry& s, const QRect& box, int column, int outline, int descent,
                  const std::optional<QSize>& frame) {
  // Undoes the outline shift that Layout put into the pen for left and right columns. The centre
  // column's x is already the outer edge, because the box width includes both outlines.
  int left = column == 0 ? box.x() - outline : column == 1 ? box.x() : box.x() + outline;
  int top = box.y() - outline;
  int right = left + box.width();
  int bottom = top + box.height() + descent;
  // The rectangle grows on the side the shadow falls to, so that ShadowStep has room to draw it.
  if (const int shadow = s.ShadowOffset(); shadow > 0) {
    const int shadow_row = s.ShadowAlign() / 3, shadow_column = s.ShadowAlign() % 3;
    if (shadow_row == 0) bottom += shadow;
    if (shadow_row == 2) top -= shadow;
    if (shadow_column == 0) left -= shadow;
    if (shadow_column == 2) right += shadow;
  }
  // Without a frame the full extent is kept, which Fit needs to notice an overflow.
  if (frame) {
    bottom = std::min(bottom, frame->height()), top = std::max(top, 0);
    left = std::max(left, 0), right = std::min(right, frame->width());
    // A text placed outside the frame keeps an empty rectangle.
    right = std::max(right, left), bottom = std::max(bottom, top);
  }
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace

TSubtitleMap8::TSubtitleMap8(const TTypeSettingEntry* style) : TSubtitleMap(style) {
  if (style) FBitmapActive = style->RenderResX() + style->RenderResY() > 0;
}

void TSubtitleMap8::SetTypeSettingEntry(const TTypeSettingEntry& style) {
  FBitmapActive = false;
  TSubtitleMap::SetTypeSettingEntry(style);
  FBitmapActive = style.RenderResX() + style.RenderResY() > 0;
}

// Alpha is ignored, and the first match wins: when shadow and outline share one RGB value, the
// index is 3. Any colour that matches none of the three counts as text. The indices follow the
// palette order in SubtitleRect.
uint32_t TSubtitleMap8::IndexOfColor(TColor32 colour) const {
  const TTypeSettingEntry& s = *FTypeSettingEntry;
  auto same = [colour](TColor32 c) { return (c & 0xFFFFFFu) == (colour & 0xFFFFFFu); };
  if (same(s.BackGroundColor())) return 0;
  if (same(s.ShadowColor())) return 3;
  if (same(s.OutlineColor())) return 2;
  return 1;
}

void TSubtitleMap8::ResizeBuffers() {
  const int w = FTypeSettingEntry->RenderResX(), h = FTypeSettingEntry->RenderResY();
  FWidth = w;
  FHeight = h;
  // An unchanged size keeps the buffers along with their contents, so clearing is left to the
  // painting. A null frame also stays as it is while the render size is not positive.
  if (FFrameBuffer.size() == QSize(w, h) || (FFrameBuffer.isNull() && (w <= 0 || h <= 0))) return;
  if (w > 0 && h > 0) {
    FFrameBuffer = QImage(w, h, QImage::Format_ARGB32);
    FOffscreenBuffer = QImage(w, h, QImage::Format_ARGB32);
    FFrameBuffer.fill(0u);
    FOffscreenBuffer.fill(0u);
  } else {
    FFrameBuffer = FOffscreenBuffer = QImage();
  }
  const size_t n = FFrameBuffer.isNull() ? 0 : static_cast<size_t>(w) * static_cast<size_t>(h);
  FBufferBits.assign(n, 0);
  FBufferBitsW.assign(n, 0);
}

// The context points at this map's images and its colour callback captures the map, so it must not
// outlive the map.
TDrawContext TSubtitleMap8::MakeContext() {
  const TTypeSettingEntry& s = *FTypeSettingEntry;
  TDrawContext c;
  InitDrawContext(c);
  c.Bitmap32Mode = s.Bitmap32Renderer();
  c.FrameBuffer = &FFrameBuffer;
  c.OffscreenBuffer = &FOffscreenBuffer;
  c.Font = s.Font();
  c.Spacing = s.CharSpacing();
  c.ScaleX = c.ScaleY = 100;
  c.OnGetColor = [this](TColor32 colour) { return TagColor(colour); };
  c.SplitCharset = FSplitCharset;
  c.AntiAlias = s.AntiAlias();
  c.Metrics = FMetrics;
  return c;
}

void TSubtitleMap8::MeasureBloc(TSrtBloc& bloc) {
  // Measuring needs the frame's size only; the buffers come with painting.
  FWidth = FTypeSettingEntry->RenderResX();
  // PrepareMetrics and Layout rely on this size too, which is why a measurement has to come before
  // them, even when no buffers exist.
  FHeight = FTypeSettingEntry->RenderResY();
  bloc.ComputeSize(MakeContext());
}

// Wraps by pixel width, after PrepareText has wrapped by character count. Two styles leave mode at
// -1 and skip this step.
void TSubtitleMap8::PrepareMetrics() {
  const TTypeSettingEntry& s = *FTypeSettingEntry;
  int mode = -1;
  switch (s.WrapStyle()) {
    case WS_SMART_EVEN:
    case WS_EOL_WORDWRAP: mode = 0; break;
    case WS_TOP_WIDER: mode = 1; break;
    case WS_NO_WORDWRAP:
    case WS_BOTTOM_WIDER: break;
  }
  if (mode < 0) return;
  // A frame 720 wide with margins of 20 on both sides leaves 680 for the text.
  WrapBlocksToWidth(*FBlock, FWidth - s.LeftMargin() - s.RightMargin(), MakeContext(), mode);
}

// Places the lines in the frame and readies the context for drawing from the first one. It sets
// final_rect and returns false, leaving final_rect as it was, when there is nothing to draw.
// FWidth and FHeight must be set before.
bool TSubtitleMap8::Layout(TDrawContext& context, QRect& box, bool clip) {
  const TTypeSettingEntry& s = *FTypeSettingEntry;
  std::vector<TLine>& lines = *context.lines;
  MeasureLines(lines, *FBlock);
  const int n = static_cast<int>(lines.size());
  // A text without anything to draw has no layout.
  if (n == 0 || std::ranges::all_of(lines, [](const TLine& l) { return l.Width == 0; })) return false;
  context.linescount = n;
  const int outline = s.OutlineSize(), spacing = s.LineSpacing();
  int bw = std::ranges::max(lines, {}, &TLine::Width).Width;
  // Two lines of height 30 with a spacing of 4 and an outline of 2 give 4 + 60 + 4 = 68.
  int bh = (n - 1) * spacing;
  for (const TLine& l : lines) bh += l.Height;
  if (outline > 0) bw += 2 * outline, bh += 2 * outline;

  int align = s.Align();
  bool positioned = false;
  int px = 0, py = 0;
  // A leading tag overrides the style's alignment. Its position counts only when both coordinates
  // are set, and then replaces the margins as the anchor.
  if (const TSsaTag* tag = LeadingSsaTag(*FBlock)) {
    if (tag->Align.set) align = AlignOfLegacySsa(tag->Align.value);
    if (tag->PosX.set && tag->PosY.set) positioned = true, px = tag->PosX.value, py = tag->PosY.value;
  }
  const int column = align % 3, row = align / 3;  // row 0 bottom, 1 middle, 2 top
  const int W = FWidth, H = FHeight;
  int x0 = 0;
  switch (column) {
    case 0:
      x0 = (positioned ? px : s.LeftMargin()) + outline;
      for (TLine& l : lines) l.X = x0;
      break;
    case 1:
      // With a frame of 720, margins of 20 and a box of 400, x0 is (720 - 40 - 400) / 2 + 20 =
      // 160. Each line is then centred within the box.
      x0 = positioned ? px - bw / 2 : (W - s.RightMargin() - s.LeftMargin() - bw) / 2 + s.LeftMargin();
      for (TLine& l : lines) l.X = x0 + (bw - l.Width) / 2;
      break;
    default:
      x0 = (positioned ? px - bw : W - bw - s.RightMargin()) - outline;
      for (TLine& l : lines) l.X = x0 + bw - l.Width;
      break;
  }
  const TLine& last = lines.back();
  // The negated descent of the last line, by which its full height exceeds its height.
  const int d = last.Height - last.FullHeight;
  int y0 = 0;
  switch (row) {
    // Leaves room for descent and margin below. With H 576, bh 68, outline 2, descent 6 and margin
    // 20, y0 is 484; PaintedRect then runs from 482 to 556, exactly 20 above the frame's bottom.
    case 0: y0 = positioned ? d + py - bh : H - bh + outline - (last.FullHeight - last.Height) - s.VertMargin(); break;
    case 1: y0 = positioned ? d + py - bh / 2 : (H - bh) / 2; break;
    default: y0 = positioned ? d + py : d + outline + s.VertMargin(); break;
  }
  int y = y0;
  for (TLine& l : lines) {
    l.Y = y;
    y += l.Height + spacing;
  }
  box = QRect(x0, y0, bw, bh);

  final_rect = PaintedRect(s, box, column, outline, last.FullHeight - last.Height,
                           clip ? std::optional<QSize>(QSize(FWidth, FHeight)) : std::nullopt);

  context.Font = s.Font();
  context.Font.Color = GetTextColor();
  context.X = lines[0].X;
  context.Y = lines[0].Y;
  context.line = 0;
  context.Spacing = s.CharSpacing();
  // The angle is held in tenths, so 450 gives a rotation of 45.
  context.Rotation = s.Angle() / 10.0;
  context.ScaleX = context.ScaleY = 100;
  // The pivot follows the alignment: the left edge, centre or right edge of the box. Vertically it
  // is counted back from y, which by now lies below the last line, its spacing included.
  context.RotationX = column == 0 ? x0 : column == 1 ? x0 + bw / 2 : x0 + bw;
  context.RotationY = row == 0 ? y : row == 1 ? y - bh / 2 : y - bh;
  return true;
}

QRect TSubtitleMap8::ClippedRect() const {
  // QRect built from two points includes both of them, hence the - 1 on the exclusive right and
  // bottom edges.
  const QRect r(QPoint(RectLeft(), RectTop()), QPoint(RectRight() - 1, RectBottom() - 1));
  return final_rect.width() <= 0 || final_rect.height() <= 0 ? QRect() : r.intersected(QRect(0, 0, FWidth, FHeight));
}

// Draws the text into the frame, then adds outline and shadow on the index buffer. Nothing is
// painted when there is no frame or no visible text.
void TSubtitleMap8::Paint(bool Clear_bitmap) {
  const TTypeSettingEntry& s = *FTypeSettingEntry;
  TDrawContext context = MakeContext();
  QRect box;
  ResizeBuffers();
  if (FFrameBuffer.isNull() || !Layout(context, box, true)) return;
  if (Clear_bitmap) {
    FFrameBuffer.fill(GetBackgroundColor());
    FOffscreenBuffer.fill(GetBackgroundColor());
  }
  const QRect r = ClippedRect();
  // The box goes in before the text so that the letters end up on top of it.
  if (FNumberOfColors == 1 && s.OpaqueBox() && !r.isEmpty()) {
    for (int y = r.top(); y <= r.bottom(); ++y)
      std::fill_n(reinterpret_cast<TColor32*>(FFrameBuffer.scanLine(y)) + r.left(), r.width(), GetShadowColor());
  }
  FBlock->Draw(context);
  // The outline and shadow steps address the buffer by whole frame rows, so the compact layout is
  // switched off until they are done.
  const bool mapped = std::exchange(FMapBitmapToRect, false);
  CopyIndicesToBuffer();
  // Each step widens the shape by one pixel, so the outline size is the number of steps.
  if (FNumberOfColors <= 2 && !s.OpaqueBox())
    for (int k = 0; k < s.OutlineSize(); ++k) OutlineStep();
  // Coming after the outline, the shadow is cast by letters and outline together.
  if (!s.OpaqueBox()) ShadowStep();
  WriteBackIndices();
  FMapBitmapToRect = mapped;
  AfterPaint();
}

// Takes the low byte of each frame pixel as its index. For a rectangle at (100, 50) and 200 wide,
// pixel (103, 51) goes to 1 * 200 + 3 = 203 in the compact layout, and to 51 * 720 + 103 = 36823
// in a frame 720 wide.
void TSubtitleMap8::CopyIndicesToBuffer() {
  const QRect r = ClippedRect();
  if (r.isEmpty() || FBufferBits.empty()) return;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* line = reinterpret_cast<const TColor32*>(FFrameBuffer.constScanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) {
      const size_t at = FMapBitmapToRect
                            ? static_cast<size_t>((y - r.top()) * r.width() + (x - r.left()))
                            : static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x);
      FBufferBits[at] = static_cast<uint8_t>(line[x]);
    }
  }
}

// Grows the shape by one pixel into the empty pixels around it. A single pixel becomes a plus of
// five, or a 3 x 3 square with full connexity.
void TSubtitleMap8::OutlineStep() {
  const QRect r = ClippedRect();
  if (r.isEmpty() || FBufferBits.empty()) return;
  const bool full = FTypeSettingEntry->FullConnexity();
  auto at = [this](int x, int y) {
    return static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x);
  };
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memcpy(&FBufferBitsW[at(r.left(), y)], &FBufferBits[at(r.left(), y)], static_cast<size_t>(r.width()));
  static constexpr int kFour[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  static constexpr int kEight[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  const auto* steps = full ? kEight : kFour;
  const int count = full ? 8 : 4;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      if (FBufferBits[at(x, y)] == 0) continue;
      for (int k = 0; k < count; ++k) {
        const int nx = x + steps[k][0], ny = y + steps[k][1];
        // Neighbours are tested in one buffer and marked in the other; marking in place would let
        // fresh outline pixels spread further within the same step.
        if (r.contains(nx, ny) && FBufferBits[at(nx, ny)] == 0) FBufferBitsW[at(nx, ny)] = 2;
      }
    }
  // The swap makes the result current, for the next step or for ShadowStep.
  std::swap(FBufferBits, FBufferBitsW);
}

void TSubtitleMap8::ShadowStep() {
  const TTypeSettingEntry& s = *FTypeSettingEntry;
  const int d = s.ShadowOffset();
  const QRect r = ClippedRect();
  // Text in several colours gets no shadow, and a centred one would have no displacement.
  if (FNumberOfColors > 1 || d <= 0 || s.ShadowAlign() == STTA_MIDDLE_CENTER || r.isEmpty() || FBufferBits.empty())
    return;
  const int column = s.ShadowAlign() % 3, row = s.ShadowAlign() / 3;
  const int dx = (column - 1) * d, dy = row == 0 ? d : row == 1 ? 0 : -d;
  auto at = [this](int x, int y) {
    return static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x);
  };
  for (int y = r.top(); y <= r.bottom(); ++y)
    std::memcpy(&FBufferBitsW[at(r.left(), y)], &FBufferBits[at(r.left(), y)], static_cast<size_t>(r.width()));
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const int sx = x + dx, sy = y + dy;
      // Only empty pixels take the shadow, so text and outline stay in front. The test reads the
      // unshadowed buffer, so a shadow can't cast another one.
      if (FBufferBits[at(x, y)] != 0 && r.contains(sx, sy) && FBufferBits[at(sx, sy)] == 0)
        FBufferBitsW[at(sx, sy)] = 3;
    }
  std::swap(FBufferBits, FBufferBitsW);
}

void TSubtitleMap8::WriteBackIndices() {
  const QRect r = ClippedRect();
  // In the compact layout the positions computed below would not match the buffer, so nothing is
  // written.
  if (FMapBitmapToRect || r.isEmpty() || FBufferBits.empty()) return;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* line = reinterpret_cast<TColor32*>(FFrameBuffer.scanLine(y));
    for (int x = r.left(); x <= r.right(); ++x)
      line[x] = FBufferBits[static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x)];
  }
}

// The steps before painting, in the order Render uses, shared by Fit and Render32. The tree is
// measured again at the end because wrapping and blank removal can change it.
void TSubtitleMap8::PrepareLayout(bool count_colors) {
  PrepareText();
  MeasureTree();
  if (count_colors) CountColors();
  PrepareMetrics();
  CleanBlankCharacters(*FBlock);
  MeasureTree();
}

// Rebuilds the layout on each call, whatever FUpdate says, and leaves the flag alone so that a
// later Render still paints. It needs no image buffers.
bool TSubtitleMap8::Fit() {
  const TTypeSettingEntry& s = *FTypeSettingEntry;
  PrepareLayout(true);
  TDrawContext context = MakeContext();
  QRect box;
  // Text with nothing to draw counts as fitting. Clipping is off, since a rectangle cut to the
  // frame would hide an overflow.
  if (!Layout(context, box, false)) return true;
  return final_rect.width() <= FWidth - s.LeftMargin() - s.RightMargin() &&
         final_rect.height() <= FHeight - s.VertMargin();
}

// Call it after Paint, as the indices are read from the frame. The result points into this map's
// own buffer and palette, so it holds until the map is painted again, resized or destroyed, or
// until the next call.
const TAVSubtitleRect* TSubtitleMap8::SubtitleRect() {
  const TTypeSettingEntry& s = *FTypeSettingEntry;
  FSubtitleRect = TAVSubtitleRect{};
  const QRect r = ClippedRect();
  if (FMapBitmapToRect) {
    FSubtitleRect.x = r.left(), FSubtitleRect.y = r.top();
    FSubtitleRect.w = r.width(), FSubtitleRect.h = r.height();
  } else {
    // The whole frame, from its first line.
    FSubtitleRect.w = FWidth, FSubtitleRect.h = FHeight;
  }
  // Rows are packed without padding, in the compact layout as well as in the whole frame.
  FSubtitleRect.pict.linesize[0] = FSubtitleRect.w;
  FSubtitleRect.nb_colors = 4;
  FSubtitleRect.subt_type = 1;
  // The position of each entry is the index the painting uses, so this order must stay in step
  // with IndexOfColor, OutlineStep and ShadowStep.
  FSubtitleRectPalette = {SwapRedBlue(s.BackGroundColor()), SwapRedBlue(s.TextColor()), SwapRedBlue(s.OutlineColor()),
                          SwapRedBlue(s.ShadowColor())};
  // Paint worked with whole frame rows; copying again puts the indices into the layout that
  // FMapBitmapToRect asks for.
  CopyIndicesToBuffer();
  FSubtitleRect.pict.data[0] = FBufferBits.empty() ? nullptr : FBufferBits.data();
  FSubtitleRect.pict.data[1] = reinterpret_cast<uint8_t*>(FSubtitleRectPalette.data());
  return &FSubtitleRect;
}
