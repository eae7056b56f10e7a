#pragma once
// The subtitle map drawn in four logical colours (0 background, 1 text, 2 outline,
// 3 shadow): a 4-colour index map, the form DVD sub-pictures need. Lines are placed by
// the style's alignment, margins, outline and shadow, or by a SubStation override at the
// start of the text.

#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>
#include <vector>

#include "subtitles/subtitle/SubtitleMap.h"
#include "media/ff/AvSubtitle.h"

class ITextMetrics;

class TSubtitleMap8 : public TSubtitleMap {
 public:
  explicit TSubtitleMap8(const TTypeSettingEntry* style = nullptr);

  // Assigns the style; the map is active when the style gives it a size.
  void SetTypeSettingEntry(const TTypeSettingEntry& style) override;

  // The frame the text is drawn into (ARGB32; in the index map, the index is the low byte).
  const QImage& Bitmap() const { return FFrameBuffer; }
  // True: SubtitleRect packs the index map to the text rectangle; false: the whole frame.
  bool MapBitmapToRect() const { return FMapBitmapToRect; }
  void SetMapBitmapToRect(bool value) { FMapBitmapToRect = value; }
  bool BitmapActive() const { return FBitmapActive; }
  void SetBitmapActive(bool value) { FBitmapActive = value; }
  // How text is measured; null (the default): Qt's text engine. Not owned.
  void SetMetrics(const ITextMetrics* metrics) { FMetrics = metrics; }

  // Lays the text out without painting: true when it has no lines or its rectangle fits
  // inside the margins of the frame.
  bool Fit();
  // The index map as a 4-colour bitmap rectangle with the style's four colours; the
  // record views the map's own buffers and stays valid until the map changes.
  const TAVSubtitleRect* SubtitleRect();

  // The index of a colour a tag asks for: background 0, shadow 3, outline 2, else 1.
  uint32_t IndexOfColor(TColor32 colour) const;

  // The painting steps, over the text rectangle (final_rect).
  void CopyIndicesToBuffer();
  // One pixel of outline growth (index 2) around what is not 0.
  void OutlineStep();
  // The shadow (index 3) offset by ShadowOffset towards ShadowAlign.
  void ShadowStep();
  void WriteBackIndices();

  // The text rectangle's edges; Right and Bottom exclusive.
  int RectLeft() const { return final_rect.left(); }
  int RectTop() const { return final_rect.top(); }
  int RectRight() const { return final_rect.left() + final_rect.width(); }
  int RectBottom() const { return final_rect.top() + final_rect.height(); }

 protected:
  virtual TColor32 GetBackgroundColor() const { return 0; }
  virtual TColor32 GetShadowColor() const { return 3; }
  virtual TColor32 GetTextColor() const { return 1; }
  virtual TColor32 GetOutlineColor() const { return 2; }
  // Places the lines in the context and the text rectangle in final_rect; box gets the
  // lines' box. False when the text has no line.
  virtual bool Layout(TDrawContext& context, QRect& box, bool clip);
  virtual void AfterPaint() {}
  // The colour drawn for a colour a tag asks for.
  virtual TColor32 TagColor(TColor32 colour) const { return IndexOfColor(colour); }

  void MeasureBloc(TSrtBloc& bloc) override;
  void Paint(bool Clear_bitmap) override;
  void PrepareMetrics() override;

  // A drawing context on the map's buffers, in the style's font and spacing.
  TDrawContext MakeContext();
  // The frame and the index maps follow the style's render resolution.
  void ResizeBuffers();
  // The text rectangle inside the frame; empty when it lies outside.
  QRect ClippedRect() const;
  // Runs the sequence of Render up to the last measurement, without painting.
  void PrepareLayout(bool count_colors);

  QImage FFrameBuffer;
  QImage FOffscreenBuffer;
  bool FMapBitmapToRect = false;
  bool FBitmapActive = false;
  TAVSubtitleRect FSubtitleRect{};
  std::array<uint32_t, 4> FSubtitleRectPalette{};
  // The current index map and the one being written, swapped after each step.
  std::vector<uint8_t> FBufferBits, FBufferBitsW;
  const ITextMetrics* FMetrics = nullptr;
};
