#include "fuzz/SpuFuzz.h"

#include <QImage>
#include <algorithm>

#include "subtitles/subtitle/SPUH.h"
#include "subtitles/subtitlefile/SubPalette.h"
#include "media/ff/AvLibraries.h"

int FuzzSpuDecoder(const std::uint8_t* data, std::size_t size) {
  static const bool ready = LoadAvLibraries(false);
  if (!ready) return 0;
  TSPUH unit;
  if (unit.LoadFromBuffer(data, static_cast<int>(std::min<std::size_t>(size, 0x10000))) == 0) return 0;
  unit.GetBounds();
  unit.BitIndex = 0;
  unit.GetBits(25);
  TSub_Palette palette;
  palette.Load_default_16_colors();
  TAVSubtitle record{};
  if (unit.StoreToAvSubtitle(record, &palette) > 0) {
    TSPUH again;
    again.BuildFromAvSubtitle(record, &palette);
  }
  FreeAvSubtitle(record);
  QImage bitmap;
  unit.StoreToBitmap(bitmap, &palette);
  return 0;
}
