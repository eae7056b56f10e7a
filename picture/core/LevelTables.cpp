#include "picture/core/LevelTables.h"

namespace {

constexpr TLevelTable MakeLuma() {
  TLevelTable t{};
  // trunc(i * 219 / 255 + 0.5) + 16 in integers: the halves never tie.
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>((2 * i * 219 + 255) / 510 + 16);
  return t;
}

constexpr TLevelTable MakeChroma() {
  TLevelTable t{};
  // Division truncates toward zero, so every value moves toward 128.
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>((i - 128) * 224 / 255 + 128);
  return t;
}

constexpr TLevelTable kLuma = MakeLuma();
constexpr TLevelTable kChroma = MakeChroma();

}  // namespace

const TLevelTable& FullToLimitedLuma() { return kLuma; }
const TLevelTable& FullToLimitedChroma() { return kChroma; }
