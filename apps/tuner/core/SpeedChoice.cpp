#include "apps/tuner/core/SpeedChoice.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

QStringList CdSpeedTexts() {
  return {QStringLiteral("Auto"), QStringLiteral("72x"), QStringLiteral("52x"), QStringLiteral("48x"),
          QStringLiteral("44x"),  QStringLiteral("40x"), QStringLiteral("32x"), QStringLiteral("24x"),
          QStringLiteral("20x"),  QStringLiteral("16x"), QStringLiteral("12x"), QStringLiteral("10x"),
          QStringLiteral("8x"),   QStringLiteral("6x"),  QStringLiteral("4x"),  QStringLiteral("2x"),
          QStringLiteral("1x")};
}

QStringList DvdSpeedTexts() {
  return {QStringLiteral("Auto"), QStringLiteral("24x"),  QStringLiteral("18x"), QStringLiteral("16x"),
          QStringLiteral("12x"),  QStringLiteral("8x"),   QStringLiteral("6x"),  QStringLiteral("4x"),
          QStringLiteral("2.4x"), QStringLiteral("2.0x"), QStringLiteral("1.0x")};
}

QStringList BdSpeedTexts() {
  return {QStringLiteral("Auto"), QStringLiteral("8x"),   QStringLiteral("6x"),  QStringLiteral("4x"),
          QStringLiteral("2.4x"), QStringLiteral("2.0x"), QStringLiteral("1.0x")};
}

float SpeedTextToNumber(const QString& text) {
  QString kept;
  for (const QChar c : text) {
    if (c.isDigit() && c.unicode() < 128) {
      kept += c;
    } else if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
      kept += QLatin1Char('.');
    }
  }
  bool ok = false;
  const double value = kept.toDouble(&ok);
  return ok ? static_cast<float>(value) : 0.0f;
}

float ComboSpeedValue(const QStringList& items, int index) {
  if (index < 0 || index >= items.size()) return 0.0f;
  const float value = SpeedTextToNumber(items[index]);
  return std::isnan(value) || value < 0 ? 0.0f : value;
}

TSpeedSelection SelectComboSpeed(const QStringList& items, float speed) {
  if (items.isEmpty()) return {};
  if (speed == 0 || items.size() == 1) return {0, speed == 0};
  std::vector<std::pair<float, int>> listed;
  for (int i = 0; i < items.size(); ++i) {
    const float value = SpeedTextToNumber(items[i]);
    if (value > 0) listed.emplace_back(value, i);
  }
  if (listed.empty()) return {0, false};
  std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto found = std::lower_bound(listed.begin(), listed.end(), speed,
                                [](const std::pair<float, int>& item, float wanted) { return item.first < wanted; });
  if (found == listed.end()) --found;
  return {found->second, found->first == speed};
}
