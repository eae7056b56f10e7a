/*
 * Reads a SubStation override block into optional values and applies those that are set to the
 * drawing context. ParseOverrides clears earlier values, splits the block at its backslashes and
 * passes the codes one by one to ParseCode until one asks to stop. Transform does not apply
 * alignment and position; they are only recorded in the tag's public fields.
 */
#include "subtitles/subtitle/SsaTag.h"

#include <array>
#include <cmath>

namespace {

int Rounded(double v) { return static_cast<int>(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0))); }

// Keypad numbering of "\an" to the SubStation numbering of "\a".
constexpr std::array<int, 10> kKeypadToSsa{0, 1, 2, 3, 9, 10, 11, 5, 6, 7};

}  // namespace

double ParseSsaFloat(const QString& text, double def) {
  QString digits;
  bool separator = false;
  // Reading from the end makes the last separator the decimal point: "1.234,5" becomes 1234.5. A
  // "-" in the middle, as in "1-2", is kept and makes the conversion fail, which gives def.
  for (qsizetype k = text.size() - 1; k >= 0; --k) {
    const QChar c = text[k];
    if (c == u',' || c == u'.') {
      if (!separator) digits.prepend(u'.');
      separator = true;
    } else if (c.isDigit() && c.unicode() < 128) {
      digits.prepend(c);
    } else if (c == u'-') {
      digits.prepend(c);
    }
  }
  bool ok = false;
  // QString's conversion is locale-free: "." whatever the user's locale.
  const double v = digits.toDouble(&ok);
  return ok && std::isfinite(v) ? v : def;
}

bool TSsaTag::ParseOverrides(const QString& Text, int n) {
  Align = {}, PosX = {}, PosY = {}, Rotation = {}, ScaleX = {}, ScaleY = {}, Spacing = {}, FontSize = {};
  Bold = {}, Italic = {}, Strikeout = {}, Underline = {};
  FontName = {};
  FEndTag = false;
  const qsizetype close = Text.indexOf(u'}', n);
  if (close < 0) return false;
  QString content = Text.mid(n, close - n);
  // Counts the two braces as well, and is taken before the leading blanks go: "{ \b1}" has 6
  // characters to skip in the text.
  FSize = static_cast<int>(content.size()) + 2;
  qsizetype lead = 0;
  while (lead < content.size() && content[lead] == u' ') ++lead;
  content.remove(0, lead);
  // A block that does not start with a code, such as "{note}", is still recognised, so it
  // disappears from the shown text without changing anything.
  if (!content.startsWith(u'\\')) return true;
  const QStringList codes = content.mid(1).split(u'\\');
  bool stop = false;
  for (const QString& piece : codes) {
    ParseCode(QStringLiteral("\\") + piece, stop);
    if (stop) break;
  }
  return true;
}

// Longer prefixes are tested before the shorter ones they start with: "\an" before "\a", "\frz"
// before "\fr", "\fscx" and "\fsp" before "\fs", and "\f" after them all. In another order "\fsp2"
// would be taken for a font size.
void TSsaTag::ParseCode(const QString& code, bool& stop) {
  bool ok = false;
  if (code.startsWith(QStringLiteral("\\pos"))) {
    QString args = code.mid(4);
    args.remove(u'(').remove(u')');
    const QStringList xy = args.split(u',');
    const double x = xy.value(0).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(x)) return;
    PosX = {true, Rounded(x)};
    const double y = xy.value(1).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(y)) {
      // Without a usable y, the x just stored is withdrawn too.
      PosX = {};
      return;
    }
    PosY = {true, std::abs(Rounded(y))};
  } else if (code.size() == 3 && !code.startsWith(QStringLiteral("\\a"))) {
    const QChar letter = code[1];
    const bool on = code[2] == u'1';
    if (letter == u'b')
      Bold = {true, on};
    else if (letter == u'i')
      Italic = {true, on};
    else if (letter == u's')
      Strikeout = {true, on};
    else if (letter == u'u')
      Underline = {true, on};
  } else if (code.startsWith(QStringLiteral("\\an"))) {
    const int key = code.mid(3).toInt(&ok);
    // For "\an8" entry 8 of the table is 6, which lies in the top row.
    if (ok && key >= 1 && key <= 9) Align = {true, kKeypadToSsa[static_cast<size_t>(key)]};
  } else if (code.startsWith(QStringLiteral("\\a")) && code.size() >= 3) {
    const int value = code.mid(2).toInt(&ok);
    if (ok) Align = {true, value};
  } else if (code.startsWith(QStringLiteral("\\fn"))) {
    FontName = {true, code.mid(3)};
  } else if (code.startsWith(QStringLiteral("\\frz"))) {
    Rotation = {true, Rounded(ParseSsaFloat(code.mid(4), 0))};
  } else if (code.startsWith(QStringLiteral("\\fr"))) {
    Rotation = {true, Rounded(ParseSsaFloat(code.mid(3), 0))};
  } else if (code.startsWith(QStringLiteral("\\fscx"))) {
    ScaleX = {true, Rounded(ParseSsaFloat(code.mid(5), 100))};
  } else if (code.startsWith(QStringLiteral("\\fscy"))) {
    ScaleY = {true, Rounded(ParseSsaFloat(code.mid(5), 100))};
  } else if (code.startsWith(QStringLiteral("\\fsp"))) {
    const int value = code.mid(4).toInt(&ok);
    // A number that cannot be read clears any spacing set earlier in this block, whereas rotation
    // and scale fall back to 0 and 100.
    Spacing = ok ? TSsaOverride<int>{true, value} : TSsaOverride<int>{};
  } else if (code.startsWith(QStringLiteral("\\fs"))) {
    const int value = code.mid(3).toInt(&ok);
    FontSize = ok ? TSsaOverride<int>{true, value} : TSsaOverride<int>{};
  } else if (code.startsWith(QStringLiteral("\\f"))) {
    // other font codes carry nothing we draw
  } else if (code.size() > 3) {
    // For example, "\bord2" ends the reading here; the codes before it keep their effect.
    stop = true;
  }
}

std::unique_ptr<TSrtTag> TSsaTag::Clone() const {
  auto tag = std::make_unique<TSsaTag>();
  tag->Align = Align, tag->PosX = PosX, tag->PosY = PosY, tag->Rotation = Rotation;
  tag->ScaleX = ScaleX, tag->ScaleY = ScaleY, tag->Spacing = Spacing, tag->FontSize = FontSize;
  tag->Bold = Bold, tag->Italic = Italic, tag->Strikeout = Strikeout, tag->Underline = Underline;
  tag->FontName = FontName;
  tag->FSize = FSize;
  return tag;
}

void TSsaTag::Transform(TDrawContext& context) {
  const auto style = [&](const TSsaOverride<bool>& o, TFontStyleBit bit) {
    if (o.set) context.Font.Set(bit, o.value);
  };
  style(Bold, fsBold);
  style(Italic, fsItalic);
  style(Underline, fsUnderline);
  style(Strikeout, fsStrikeOut);
  if (Spacing.set) context.Spacing = static_cast<uint8_t>(Spacing.value & 0xFF);
  if (FontName.set) context.Font.Name = FontName.value;
  if (FontSize.set) context.Font.SetSize(std::clamp(FontSize.value, -4096, 4096));
  if (Rotation.set) context.Rotation = Rotation.value;
  if (ScaleX.set) context.ScaleX = ScaleX.value;
  if (ScaleY.set) context.ScaleY = ScaleY.value;
}
