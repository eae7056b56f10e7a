#pragma once
// How text is measured: an interface, so layout tests can fix the metrics, and the Qt
// text engine behind it for real drawing.

#include <QFont>
#include <QSizeF>
#include <QString>

#include "dvd/subtitlestyle/SubtitleFont.h"

class ITextMetrics {
 public:
  virtual ~ITextMetrics() = default;
  // Advance width and line height of text, with spacing extra pixels after each character.
  virtual QSizeF TextExtent(const TFont& font, int spacing, const QString& text) const = 0;
  // The character height of the font in pixels (the height the true-type path reports).
  virtual double FontHeight(const TFont& font) const = 0;
};

// Qt's text engine; fonts are sized in pixels from the font record.
class TQtTextMetrics : public ITextMetrics {
 public:
  QSizeF TextExtent(const TFont& font, int spacing, const QString& text) const override;
  double FontHeight(const TFont& font) const override;
  // The process's instance; needs a QGuiApplication.
  static const TQtTextMetrics& Instance();
};

// The Qt font of a font record: |Height| pixels, the style bits, spacing extra pixels per
// character; without antialiasing for index-colour drawing.
QFont QtFontOf(const TFont& font, int spacing, bool antialias);
