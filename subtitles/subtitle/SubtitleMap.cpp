/*
 * Turns tagged lines into a block tree and drives it through measuring, wrapping and painting. The
 * setters store text or style and raise FUpdate; Render rebuilds everything and lowers it, so a
 * second call without a change does nothing. How blocks are measured and painted is left to the
 * virtual methods.
 */
#include "subtitles/subtitle/SubtitleMap.h"

#include "subtitles/subtitle/LineWrapping.h"

TSubtitleMap::TSubtitleMap(const TTypeSettingEntry* style)
    : FSplitCharset(MakeSplitCharset("\t ,-.:;")),
      FTypeSettingEntry(std::make_unique<TTypeSettingEntry>()),
      FBlock(std::make_unique<TSrtBloc>()) {
  if (style) FTypeSettingEntry->Assign(*style);
}

void TSubtitleMap::SetTypeSettingEntry(const TTypeSettingEntry& style) {
  FTypeSettingEntry->Assign(style);
  FUpdate = true;
}

void TSubtitleMap::SetText(const QString& value) {
  FTaggedText = QStringList{value};
  FUpdate = true;
}

void TSubtitleMap::SetTaggedText(const QStringList& value) {
  FTaggedText = value;
  FUpdate = true;
}

QString TSubtitleMap::SplitChars() const {
  QString chars;
  for (int c = 0; c < 256; ++c)
    if (FSplitCharset.test(static_cast<size_t>(c))) chars += QChar(c);
  return chars;
}

void TSubtitleMap::PrepareText() {
  const E_Wrap_Style style = FTypeSettingEntry->WrapStyle();
  QString joined;
  for (qsizetype k = 0; k < FTaggedText.size(); ++k) {
    QString line = FTaggedText[k];
    switch (style) {
      // Manual breaks are given up in these styles: a\Nb becomes "a b".
      case WS_SMART_EVEN:
      case WS_TOP_WIDER:
      case WS_BOTTOM_WIDER:
        line.replace(QStringLiteral("\\N"), QStringLiteral(" ")).replace(QStringLiteral("\\n"), QStringLiteral(" "));
        break;
      case WS_EOL_WORDWRAP:
        line.replace(QStringLiteral("\\N"), QStringLiteral("<BR>")).replace(QStringLiteral("\\n"), QStringLiteral(" "));
        break;
      case WS_NO_WORDWRAP:
        line.replace(QStringLiteral("\\N"), QStringLiteral("<BR>"))
            .replace(QStringLiteral("\\n"), QStringLiteral("<BR>"));
        break;
    }
    // Separate input lines stay apart whatever the wrap style.
    if (k > 0) joined += QStringLiteral("<BR>");
    joined += line;
  }
  // The old tree is freed here, so a reference taken from Block() doesn't outlive the next render.
  FBlock = std::make_unique<TSrtBloc>(joined);
  QString rest;
  FBlock->parse(rest);
  const int line_break = FTypeSettingEntry->LineBreak();
  // A LineBreak of 0 turns the wrap by character count off, leaving just the breaks already in the
  // text.
  if (line_break == 0) return;
  QStringList wrapped;
  for (const QString& line : CollectPlainLines(*FBlock))
    wrapped += WrapPieces(SplitHardBreaks(line, style), style, line_break, SplitChars());
  RewrapToLines(wrapped, *FBlock);
}

void TSubtitleMap::CountColors() {
  int index = 0;
  FNumberOfColors = FBlock->ParseColors(*FTypeSettingEntry, index);
}

void TSubtitleMap::Render(bool Clear_bitmap) {
  if (!FUpdate) return;
  PrepareText();
  MeasureTree();
  CountColors();
  PrepareMetrics();
  CleanBlankCharacters(*FBlock);
  // Wrapping and blank removal can change the tree, so the sizes from the first measurement can't
  // be used for painting.
  MeasureTree();
  Paint(Clear_bitmap);
  FUpdate = false;
}
