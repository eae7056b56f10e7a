#include "dvd/titleset/IfoFieldEncodings.h"

#include "dvd/titleset/PgcTable.h"

#include <algorithm>
#include <cmath>

uint32_t BcdTimeToFrames(const uint8_t* p, uint8_t& fps) {
  fps = (p[3] >> 6) == 1 ? 25 : 30;
  return ((FromBcd(p[0]) * 60 + FromBcd(p[1])) * 60 + FromBcd(p[2])) * fps + FromBcd(p[3] & 0x3F);
}

void FramesToBcdTime(uint8_t* p, uint32_t frames, uint8_t fps) {
  const uint32_t rate = fps == 25 ? 25 : 30;
  uint32_t seconds = frames / rate;
  uint32_t frame = frames % rate;
  constexpr uint32_t kLast = 99 * 3600 + 59 * 60 + 59;
  if (seconds > kLast) {
    seconds = kLast;
    frame = rate - 1;
  }
  p[3] = static_cast<uint8_t>(ToBcd(frame) + (rate == 25 ? 0x40 : 0xC0));
  p[2] = ToBcd(seconds % 60);
  p[1] = ToBcd((seconds / 60) % 60);
  p[0] = ToBcd(seconds / 3600);
}

int32_t PgcTableSize(int programs, int cells, int commands) {
  int64_t size = PgcField::Size + int64_t{(programs + 1) / 2} * 2 +
                 (PgcCellPlaybackField::Size + PgcCellPositionField::Size) * cells;
  if (commands > 0) size += PgcCommandField::CommandSize * commands + PgcCommandField::Commands;
  return static_cast<int32_t>(size);
}

void YCrCbToRgb(const uint8_t* entry, uint8_t* rgb) {
  const double y = entry[1], cr = entry[2] - 128.0, cb = entry[3] - 128.0;
  const double a = (y - 16) * 1.164;
  const double c[3] = {a + cr * 1.596, a - cr * 0.813 - cb * 0.392, a + cb * 2.017};
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint8_t>(std::clamp(std::nearbyint(c[i]), 0.0, 255.0));
}
