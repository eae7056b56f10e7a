/*
 * Tests texts by laying them out in a TSubtitleMap32, without painting, and cuts the text or
 * lowers the font size until Fit agrees.
 */
#include "subtitles/subtitle/SubtitleFit.h"

#include "subtitles/subtitle/SubtitleMap32.h"

namespace {

bool Fits(TSubtitleMap32& map, const QString& text) {
  map.SetText(text);
  return map.Fit();
}

}  // namespace

bool SubtitleTextFits(const QString& text, const TTypeSettingEntry& style, const ITextMetrics* metrics) {
  TSubtitleMap32 map(&style);
  map.SetMetrics(metrics);
  return Fits(map, text);
}

bool TruncateSubtitleText(QString& text, const TTypeSettingEntry& style, const ITextMetrics* metrics) {
  TSubtitleMap32 map(&style);
  map.SetMetrics(metrics);
  while (!text.isEmpty() && !Fits(map, text)) text.chop(1);
  return !text.isEmpty();
}

bool ShrinkSubtitleFont(const QString& text, TTypeSettingEntry& style, const ITextMetrics* metrics) {
  TSubtitleMap32 map(&style);
  map.SetMetrics(metrics);
  // When size 3 still fails, the font ends at 2 and the result is false.
  while (style.Font().Size() >= 3 && !Fits(map, text)) {
    TFont font = style.Font();
    font.SetSize(font.Size() - 1);
    style.SetFont(font);
    // The map holds its own copy of the style, so each new size must be passed on.
    map.SetTypeSettingEntry(style);
  }
  return style.Font().Size() > 2;
}
