#pragma once
// The thirteen kinds of log lines and sets of them. A kind's number is its bit in a
// set; its text is what the log files show, always 12 characters.

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <optional>

enum TLog_Kind : uint8_t {
  LK_DECORATION = 0,
  LK_VERBOSE = 1,
  LK_INFO = 2,
  LK_IMPORTANT = 3,
  LK_HINT = 4,
  LK_WARNING = 5,
  LK_ERROR = 6,
  LK_CRITICAL = 7,
  LK_DBG_1 = 8,
  LK_DBG_2 = 9,
  LK_DBG_3 = 10,
  LK_DBG_4 = 11,
  LK_DBG_5 = 12,
};

constexpr int LOG_KIND_COUNT = 13;

// A set of kinds in 16 bits, bit n for kind n.
class TLog_Kinds {
 public:
  constexpr TLog_Kinds() = default;
  constexpr TLog_Kinds(std::initializer_list<TLog_Kind> kinds) {
    for (TLog_Kind k : kinds) Include(k);
  }
  static constexpr TLog_Kinds FromBits(uint16_t bits) {
    TLog_Kinds set;
    set.bits_ = bits;
    return set;
  }
  // Every kind from first to last.
  static constexpr TLog_Kinds Range(TLog_Kind first, TLog_Kind last) {
    TLog_Kinds set;
    for (int k = first; k <= last; ++k) set.Include(static_cast<TLog_Kind>(k));
    return set;
  }

  constexpr uint16_t Bits() const { return bits_; }
  constexpr bool Contains(TLog_Kind kind) const { return (bits_ >> kind) & 1u; }
  constexpr void Include(TLog_Kind kind) { bits_ = static_cast<uint16_t>(bits_ | (1u << kind)); }
  constexpr void Exclude(TLog_Kind kind) { bits_ = static_cast<uint16_t>(bits_ & ~(1u << kind)); }
  friend constexpr bool operator==(TLog_Kinds, TLog_Kinds) = default;

 private:
  uint16_t bits_ = 0;
};

// "----        ", "Verbose     ", ... "DEBUG LVL 5 ".
QString LogKindText(TLog_Kind kind);
// The kind whose 12-character text equals text exactly; none otherwise.
std::optional<TLog_Kind> LogKindFromText(const QString& text);
