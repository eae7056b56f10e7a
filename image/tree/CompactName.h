#pragma once
// A name held in one small heap block: its count, then its characters, one byte each
// when they are all Latin-1, else UTF-16 units. About a third of what a QString takes
// for a short name: a tree keeps one per entry.

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

class TCompactName {
 public:
  TCompactName() = default;
  TCompactName(QStringView name) { *this = name; }                  // NOLINT: converts
  TCompactName(const QString& name) { *this = QStringView(name); }  // NOLINT: converts
  TCompactName(const TCompactName& other) { *this = other; }
  TCompactName& operator=(const TCompactName& other) {
    if (this == &other) return *this;
    if (!other.FData) {
      FData.reset();
      return *this;
    }
    const std::size_t bytes = kHead + std::size_t{other.Count()} * (other.Latin1() ? 1 : 2);
    FData = std::make_unique_for_overwrite<std::byte[]>(bytes);
    std::memcpy(FData.get(), other.FData.get(), bytes);
    return *this;
  }
  TCompactName& operator=(const QString& name) { return *this = QStringView(name); }
  TCompactName& operator=(QStringView name) {
    if (name.isNull()) {
      FData.reset();
      return *this;
    }
    const auto n = static_cast<std::uint32_t>(name.size());
    const bool latin1 = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x100; });
    auto data = std::make_unique_for_overwrite<std::byte[]>(kHead + std::size_t{n} * (latin1 ? 1 : 2));
    const std::uint32_t head = n | (latin1 ? kLatin1 : 0);
    std::memcpy(data.get(), &head, kHead);
    if (latin1)
      std::transform(name.begin(), name.end(), data.get() + kHead, [](QChar c) { return std::byte(c.unicode()); });
    else
      std::memcpy(data.get() + kHead, name.utf16(), std::size_t{n} * 2);
    FData = std::move(data);
    return *this;
  }

  bool IsNull() const { return !FData; }
  // Valid until the name is set again or goes.
  QAnyStringView View() const {
    if (!FData) return {};
    const auto* chars = FData.get() + kHead;
    if (Latin1()) return QLatin1StringView(reinterpret_cast<const char*>(chars), static_cast<qsizetype>(Count()));
    return QStringView(reinterpret_cast<const char16_t*>(chars), static_cast<qsizetype>(Count()));
  }
  QString ToString() const { return FData ? View().toString() : QString(); }

 private:
  static constexpr std::size_t kHead = 4;  // the count, with the Latin-1 flag on top
  static constexpr std::uint32_t kLatin1 = 0x80000000u;
  std::uint32_t Head() const {
    std::uint32_t head;
    std::memcpy(&head, FData.get(), kHead);
    return head;
  }
  std::uint32_t Count() const { return Head() & ~kLatin1; }
  bool Latin1() const { return (Head() & kLatin1) != 0; }

  std::unique_ptr<std::byte[]> FData;
};
