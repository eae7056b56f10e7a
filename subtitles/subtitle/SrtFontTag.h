#pragma once
// "<font size=".." face=".." color="#..">" of SubRip text, and its closing "</font>".

#include "subtitles/subtitle/SrtTag.h"

class TSrtFontTag final : public TSrtTag {
 public:
  bool parse(const QString& Text, int i) override;
  std::unique_ptr<TSrtTag> Clone() const override;
  int Size() const override { return FEndTag ? 7 : FSize; }
  void Transform(TDrawContext& context) override;
  // A tag with its own colour: the subtree is not drawn in the style's text colour.
  bool HasColoredText() const override;
  int ParseColors(TTypeSettingEntry& style, int& index) override;

  bool FontSize() const { return FFontSize; }
  int FontSizeValue() const { return FFontSizeValue; }
  bool FontFace() const { return FFontFace; }
  const QString& FontFaceValue() const { return FFontFaceValue; }
  bool Font_Color_Defined() const { return FFont_Color_Defined; }
  TColor32 FontColorValue() const { return FFontColorValue; }

 private:
  bool ParseAttributes(const QString& Text, int i);

  int FSize = 4;
  bool FFontSize = false;
  int FFontSizeValue = 0;
  bool FFontFace = false;
  QString FFontFaceValue;
  bool FFont_Color_Defined = false;
  TColor32 FFontColorValue = 0;
};
