#pragma once
// Text metrics that need no font: every character is 10 pixels wide plus the spacing,
// a line is the font's pixel height.

#include <cstdlib>

#include "subtitles/subtitle/TextMetrics.h"

class TFixedMetrics : public ITextMetrics {
 public:
  QSizeF TextExtent(const TFont& font, int spacing, const QString& text) const override {
    return {static_cast<double>(text.size() * (10 + spacing)), static_cast<double>(std::abs(font.Height))};
  }
  double FontHeight(const TFont& font) const override { return std::abs(font.Height); }
};
