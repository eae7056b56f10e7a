#include "apps/tuner/core/TextStorage.h"

#include <algorithm>

void TTextStorage::SetItems(const QStringList& lines) {
  FItems = lines;
  RebuildOriginal();
}

void TTextStorage::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive) return;
  FCaseSensitive = value;
  RebuildOriginal();
}

void TTextStorage::SetLine(int index, const QString& text) {
  if (index >= 0 && index < FItems.size()) FItems[index] = text;
}

void TTextStorage::Clear() {
  FItems.clear();
  FOriginal.clear();
}

void TTextStorage::Restore() {
  for (const auto& [line, index] : FOriginal) {
    while (FItems.size() <= index) FItems.append(QString());
    FItems[index] = line;
  }
}

void TTextStorage::RebuildOriginal() {
  FOriginal.clear();
  const Qt::CaseSensitivity cs = FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const auto less = [cs](const TOriginalLine& a, const QString& b) { return a.first.compare(b, cs) < 0; };
  for (int i = 0; i < FItems.size(); ++i) {
    const QString& line = FItems[i];
    const auto at = std::lower_bound(FOriginal.begin(), FOriginal.end(), line, less);
    if (at != FOriginal.end() && at->first.compare(line, cs) == 0) continue;
    FOriginal.insert(at, {line, i});
  }
}
