/*
 * Sets up the drawing state and its break characters, and falls back to the shared Qt metrics when
 * a context names none.
 */
#include "subtitles/subtitle/DrawContext.h"

#include "subtitles/subtitle/TextMetrics.h"

TSplitCharset MakeSplitCharset(const char* chars) {
  TSplitCharset set;
  for (const char* c = chars; *c; ++c) set.set(static_cast<unsigned char>(*c));
  return set;
}

// The range check comes first because bitset::test throws for 256 and above.
bool IsSplitChar(const TSplitCharset& set, QChar c) { return c.unicode() < 256 && set.test(c.unicode()); }

const ITextMetrics& TDrawContext::metrics() const { return Metrics ? *Metrics : TQtTextMetrics::Instance(); }

void InitDrawContext(TDrawContext& context) {
  context = TDrawContext{};
  context.ScaleX = context.ScaleY = 0;
  context.SplitCharset = MakeSplitCharset("\t\n\r !#*,.:;?|");
}
