/*
 * Gives the style code a function that registers font files with Qt and turns a style's font into
 * a QFont; one mutex guards both the loaded flag and the registrations.
 */
#include "subtitles/subtitle/PrivateFontCollection.h"

#include <QFontDatabase>
#include <QStringList>
#include <mutex>

namespace {

std::mutex g_lock;
bool g_loaded = false;

bool AddToDatabase(const QString& path) {
  std::lock_guard lock(g_lock);
  return QFontDatabase::addApplicationFont(path) >= 0;
}

}  // namespace

void LoadPrivateFonts() {
  std::lock_guard lock(g_lock);
  if (g_loaded) return;
  g_loaded = true;
  SetPrivateFontAdder(&AddToDatabase);
}

bool PrivateFontCollectionExists() {
  std::lock_guard lock(g_lock);
  return g_loaded;
}

QFont CreateGdipFont(const TFont& font) {
  QFont result(font.Name);
  // Qt rejects point sizes of zero or less, so such a font gets 1.
  result.setPointSizeF(font.Size() > 0 ? font.Size() : 1);
  result.setBold(font.Has(fsBold));
  result.setItalic(font.Has(fsItalic));
  result.setUnderline(font.Has(fsUnderline));
  result.setStrikeOut(font.Has(fsStrikeOut));
  return result;
}
