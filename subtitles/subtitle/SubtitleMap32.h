#pragma once
// The subtitle map drawn in the style's true colours, shadow, outline and text blended by
// their alpha values. It serves to test whether a text fits a frame.

#include <QString>

#include "subtitles/subtitle/SubtitleMap8.h"

class TSubtitleMap32 : public TSubtitleMap8 {
 public:
  explicit TSubtitleMap32(const TTypeSettingEntry* style = nullptr);

  // Renders in true colour when the text or style changed.
  void Render32(bool Clear_bitmap);

  QString ResamplerType() const { return FResamplerType; }
  void SetResamplerType(const QString& value) { FResamplerType = value; }

 protected:
  TColor32 GetBackgroundColor() const override;
  TColor32 GetShadowColor() const override;
  TColor32 GetTextColor() const override;
  TColor32 GetOutlineColor() const override;
  TColor32 TagColor(TColor32 colour) const override { return colour; }

 private:
  bool PaintTrueColor(bool Clear_bitmap);

  QString FResamplerType = QStringLiteral("TCubicKernel");
};

// 3 x 3 blur (1 2 1 / 2 4 2 / 1 2 1, sum >> 4) of every channel; the border keeps its pixels.
void Blur3x3(QImage& bitmap);
