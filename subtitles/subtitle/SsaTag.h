#pragma once
// A SubStation override block "{\code\code...}": placement, style bits, font, rotation,
// scale and spacing. Codes it does not know that are longer than three characters end
// the reading of the block.

#include "subtitles/subtitle/SrtTag.h"

template <class T>
struct TSsaOverride {
  bool set = false;
  T value{};
};

class TSsaTag final : public TSrtTag {
 public:
  std::unique_ptr<TSrtTag> Clone() const override;
  int Size() const override { return FSize; }
  void Transform(TDrawContext& context) override;

  // In the SubStation numbering: 1-3 bottom, 5-7 top, 9-11 middle.
  TSsaOverride<int> Align;
  TSsaOverride<bool> Bold, Italic, Strikeout, Underline;
  TSsaOverride<int> PosX, PosY, Rotation, ScaleX, ScaleY, Spacing, FontSize;
  TSsaOverride<QString> FontName;

 protected:
  bool MatchName(const QString& Text, int n) override { return ParseOverrides(Text, n); }

 private:
  bool ParseOverrides(const QString& Text, int n);
  void ParseCode(const QString& code, bool& stop);

  int FSize = 2;
};

// A number with "," or "." as its decimal separator (the last one met counts; other
// separators and characters that are not digits or "-" are dropped); def when none.
double ParseSsaFloat(const QString& text, double def);
