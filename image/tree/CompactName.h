#pragma once
// A name held in one small heap block (its UTF-16 units after their count), about half
// what a QString takes for a short name: a tree keeps one per entry.

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

class TCompactName {
 public:
  TCompactName() = default;
  TCompactName(QStringView name) { *this = name; }  // NOLINT: converts
  TCompactName(const QString& name) { *this = QStringView(name); }  // NOLINT: converts
  TCompactName(const TCompactName& other) { *this = other.View(); }
  TCompactName& operator=(const TCompactName& other) {
    if (this != &other) *this = other.View();
    return *this;
  }
  TCompactName& operator=(const QString& name) { return *this = QStringView(name); }
  TCompactName& operator=(QStringView name) {
    if (name.isNull()) {
      FData.reset();
      return *this;
    }
    const auto n = static_cast<std::uint32_t>(name.size());
    auto data = std::make_unique_for_overwrite<char16_t[]>(kHead + n);
    data[0] = static_cast<char16_t>(n & 0xFFFF);
    data[1] = static_cast<char16_t>(n >> 16);
    std::copy_n(name.utf16(), n, data.get() + kHead);
    FData = std::move(data);
    return *this;
  }

  bool IsNull() const { return !FData; }
  // Valid until the name is set again or goes.
  QStringView View() const {
    if (!FData) return {};
    return {FData.get() + kHead, static_cast<qsizetype>(FData[0] | (std::uint32_t{FData[1]} << 16))};
  }
  QString ToString() const { return FData ? View().toString() : QString(); }

 private:
  static constexpr std::uint32_t kHead = 2;  // the count, in two units
  std::unique_ptr<char16_t[]> FData;
};
