/*
 * Turns a font record into a QFont and measures text with it, so layout uses the same font
 * settings as index-colour drawing, without antialiasing.
 */
#include "subtitles/subtitle/TextMetrics.h"

#include <QFontMetricsF>
#include <cstdlib>

QFont QtFontOf(const TFont& font, int spacing, bool antialias) {
  QFont f(font.Name);
  // The sign of Height is dropped, so -36 gives 36 pixels; 0 becomes 1 because Qt rejects a pixel
  // size of 0.
  f.setPixelSize(std::max(1, std::abs(font.Height)));
  f.setBold(font.Has(fsBold));
  f.setItalic(font.Has(fsItalic));
  f.setUnderline(font.Has(fsUnderline));
  f.setStrikeOut(font.Has(fsStrikeOut));
  f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  f.setKerning(false);
  f.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

QSizeF TQtTextMetrics::TextExtent(const TFont& font, int spacing, const QString& text) const {
  const QFontMetricsF metrics(QtFontOf(font, spacing, false));
  return {metrics.horizontalAdvance(text), metrics.height()};
}

// Letter spacing only changes widths, so 0 will do here.
double TQtTextMetrics::FontHeight(const TFont& font) const {
  const QFontMetricsF metrics(QtFontOf(font, 0, false));
  return metrics.ascent() + metrics.descent();
}

const TQtTextMetrics& TQtTextMetrics::Instance() {
  static const TQtTextMetrics metrics;
  return metrics;
}
