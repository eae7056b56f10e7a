/*
 * Reads a font tag's attributes with regular expressions and applies them to the drawing context
 * of its subtree. Parsing records a flag and a value for each attribute, and Transform changes
 * just what is flagged. ParseColors fits the tag's colour into the style's colour roles and may
 * rewrite the stored colour, so it affects what a later Transform paints.
 */
#include "subtitles/subtitle/SrtFontTag.h"

#include <cstdlib>

#include "subtitles/subtitle/PcreRegex.h"
#include "dvd/subtitlestyle/TypeSettingEntry.h"

namespace {

const TPcreRegex& TagExpression() {
  static const TPcreRegex re("<([a-zA-Z][a-zA-Z0-9]*).*?>");
  return re;
}

const TPcreRegex& AttributeExpression() {
  static const TPcreRegex re("([a-zA-Z][a-zA-Z0-9]*[ ]*=[ ]*[\"][a-zA-Z0-9#]*[\"])");
  return re;
}

const TPcreRegex& NameExpression() {
  static const TPcreRegex re("([a-zA-Z][a-zA-Z0-9]*)");
  return re;
}

// "#" and hex digits: red, green, blue low, the alpha's complement on top. False for a
// digit that is not hex.
bool ParseColorValue(const QByteArray& value, TColor32& colour) {
  // The digits start after the first character. "#FF8000" gives v = 0x00FF8000 and so 0xFFFF8000;
  // "#80FF8000" gives 0x7FFF8000. An empty value gives 0xFF000000.
  uint32_t v = 0;
  for (qsizetype k = 1; k < value.size(); ++k) {
    const char c = value[k];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    v = v << 4 | static_cast<uint32_t>(digit);
  }
  colour = (255 - (v >> 24)) << 24 | (v & 0x00FFFFFFu);
  return true;
}

}  // namespace

bool TSrtFontTag::parse(const QString& Text, int i) {
  if (NameAt(Text, i, u"</font>")) {
    FEndTag = true;
    return true;
  }
  return ParseAttributes(Text, i);
}

bool TSrtFontTag::ParseAttributes(const QString& Text, int i) {
  FFontSize = FFontFace = FFont_Color_Defined = false;
  FEndTag = false;
  const qsizetype close = Text.indexOf(u'>', i + 1);
  const QString tag = close < 0 ? Text.mid(i) : Text.mid(i, close - i + 1);
  FSize = static_cast<int>(tag.size());
  const QByteArray tag8 = tag.toUtf8();
  TPcreRegex::TMatch m;
  if (!TagExpression().Find(tag8, 0, m) || tag8.mid(m.group_begin, m.group_end - m.group_begin).toUpper() != "FONT")
    return false;
  // Cuts off the five characters "<font" and the final ">": <font size="20"> has 16 bytes, of
  // which 10 remain. A bare "<font>" leaves nothing and is still recognised.
  QByteArray attributes = tag8.size() > 6 ? tag8.mid(5, tag8.size() - 6) : QByteArray();
  while (!attributes.isEmpty()) {
    if (!AttributeExpression().Find(attributes, 0, m)) break;
    const QByteArray attribute = attributes.mid(m.begin, m.end - m.begin);
    const qsizetype q1 = attribute.indexOf('"');
    const qsizetype q2 = attribute.indexOf('"', q1 + 1);
    const QByteArray value = attribute.mid(q1 + 1, q2 - q1 - 1);
    // q2 counts from the attribute's start, so m.begin is added; the 2 steps over the closing
    // quote and the one character after it. Each round shortens the text, so the loop ends.
    attributes = attributes.mid(m.begin + q2 + 2);
    TPcreRegex::TMatch name_match;
    if (!NameExpression().Find(attribute, 0, name_match)) continue;
    const QByteArray name = attribute.mid(name_match.begin, name_match.end - name_match.begin).toUpper();
    if (name == "SIZE") {
      FFontSize = true;
      bool ok = false;
      const int size = value.toInt(&ok);
      if (ok) FFontSizeValue = size;
    } else if (name == "FACE") {
      FFontFace = true;
      FFontFaceValue = QString::fromUtf8(value);
    } else if (name == "COLOR") {
      FFont_Color_Defined = true;
      // A digit that is not hex rejects the whole tag, not just this attribute.
      if (!ParseColorValue(value, FFontColorValue)) return false;
    }
  }
  return true;
}

// The end flag, text and children are not copied; a clone starts as an opening tag without
// content.
std::unique_ptr<TSrtTag> TSrtFontTag::Clone() const {
  auto tag = std::make_unique<TSrtFontTag>();
  tag->FSize = FSize;
  tag->FFontSize = FFontSize;
  tag->FFontSizeValue = FFontSizeValue;
  tag->FFontFace = FFontFace;
  tag->FFontFaceValue = FFontFaceValue;
  tag->FFont_Color_Defined = FFont_Color_Defined;
  tag->FFontColorValue = FFontColorValue;
  return tag;
}

void TSrtFontTag::Transform(TDrawContext& context) {
  if (FFontSize) context.Font.Height = -std::abs(FFontSizeValue);
  if (FFontFace) {
    context.Font.Name = FFontFaceValue;
    context.Bitmap32Mode = true;
  }
  if (FFont_Color_Defined && context.OnGetColor) context.Font.Color = context.OnGetColor(FFontColorValue);
}

bool TSrtFontTag::HasColoredText() const { return !FFont_Color_Defined && TSrtTag::HasColoredText(); }

int TSrtFontTag::ParseColors(TTypeSettingEntry& style, int& index) {
  int count = 0;
  if (FFont_Color_Defined) {
    const TColor32 c = FFontColorValue;
    // A colour the style already has takes no role. A new one at index 1 becomes the shadow colour
    // and raises index to 2; from 3 on the tag's own colour is replaced by what NearestColor
    // returns.
    if (c != style.TextColor() && c != style.ShadowColor() && c != style.OutlineColor() &&
        c != style.BackGroundColor()) {
      switch (index) {
        case 0: style.SetTextColor(c); break;
        case 1: style.SetShadowColor(c); break;
        case 2: style.SetOutlineColor(c); break;
        default: FFontColorValue = style.NearestColor(c); break;
      }
      if (index < 3) ++count;
      ++index;
    }
  }
  return count + TSrtTag::ParseColors(style, index);
}
