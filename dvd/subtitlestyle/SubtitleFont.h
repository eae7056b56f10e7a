#pragma once
// The font of a text style: face, size, style bits and colour. The pixel height is kept
// as the signed height of the designed font record (negative: character height without
// the internal leading) at 96 pixels per inch.

#include <QMetaType>
#include <QString>
#include <cstdint>

enum TFontStyleBit : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFont {
  static constexpr int kPixelsPerInch = 96;

  QString Name = QStringLiteral("Arial");
  int Height = -27;    // 20 points
  uint8_t Style = 0;   // TFontStyleBit set
  uint32_t Color = 0;  // red, green, blue in the low three bytes

  // Points, rounded to nearest as the height converts.
  int Size() const;
  void SetSize(int points);
  bool Has(TFontStyleBit bit) const { return (Style & bit) != 0; }
  void Set(TFontStyleBit bit, bool on) { Style = on ? (Style | bit) : (Style & ~bit); }
  bool operator==(const TFont&) const = default;
};

Q_DECLARE_METATYPE(TFont)

// The process's private font collection, installed by the drawing side when it exists.
using TPrivateFontAdder = bool (*)(const QString& path);
void SetPrivateFontAdder(TPrivateFontAdder adder);
// True when a private collection exists and takes the file.
bool AddPrivateFontFile(const QString& path);
