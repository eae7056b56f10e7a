/*
 * Derives a cell from the scaled average letter width and the scaled font height, each made whole
 * and then enlarged by 1.
 */
#include "subtitles/subtitle/RecommendedSize.h"

#include <cmath>
#include <cstdlib>

#include "subtitles/subtitle/TextMetrics.h"
#include "dvd/subtitlestyle/TypeSettingEntry.h"

QSize GetRecommendedSize(const TTypeSettingEntry& style, const ITextMetrics& metrics) {
  static const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  const double measured = metrics.TextExtent(style.Font(), 0, kLetters).width();
  // 52 letters times 100 for the percent scale: 520 measured at scale 100 gives 10 + 1 = 11.
  const int width = static_cast<int>(style.ScaleX() * measured / (52 * 100)) + 1;
  const int height =
      style.Bitmap32Renderer()
          ? static_cast<int>(std::abs(style.Font().Height) * style.ScaleY() / 100) + 1
          : static_cast<int>(std::nearbyint(metrics.FontHeight(style.Font()) * style.ScaleY() / 100)) + 1;
  return {width, height};
}
