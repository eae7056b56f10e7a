/*
 * Matches tag names without regard to case, then applies a tag's style bits or, for a line break,
 * moves the pen.
 */
#include "subtitles/subtitle/SrtTag.h"

bool TSrtTag::NameAt(const QString& Text, int n, QStringView name) {
  return n >= 0 && n + name.size() <= Text.size() &&
         QStringView(Text).mid(n, name.size()).compare(name, Qt::CaseInsensitive) == 0;
}

bool TSrtTag::parse(const QString& Text, int i) {
  FEndTag = i + 2 < Text.size() && Text[i + 1] == u'/';
  return MatchName(Text, FEndTag ? i + 2 : i + 1);
}

void TSrtFixedTag::Transform(TDrawContext& context) {
  context.Font.Style = static_cast<uint8_t>((context.Font.Style | FAdd) & ~FRemove);
}

void TSrtBRTag::Transform(TDrawContext& context) {
  // ComputeSize sets line to -1, so while measuring a break leaves the pen alone and never reads
  // lines.
  if (context.line < 0) return;
  ++context.line;
  if (context.line < static_cast<int>(context.lines->size())) {
    context.X = (*context.lines)[static_cast<size_t>(context.line)].X;
    context.Y = (*context.lines)[static_cast<size_t>(context.line)].Y;
  }
}
