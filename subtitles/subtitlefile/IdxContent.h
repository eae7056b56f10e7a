#pragma once
// VobSub settings held in memory (the codec private data of DVD subtitle streams in
// Matroska): the frame size, palette and the other index keys, found anywhere in a line.

#include <array>
#include <cstdint>
#include <string_view>

#include "dvd/subtitlestyle/SubtitleColor.h"

class TIdx_Content {
 public:
  // Reads 8-bit text; the answer is is_valid, the outcome of the last key read.
  bool decode(const uint8_t* data, int size);

  bool is_valid() const { return Fvalid; }
  int width() const { return Fwidth; }
  int height() const { return Fheight; }
  int org_x() const { return Forg_x; }
  int org_y() const { return Forg_y; }
  float scale_width() const { return Fscale_width; }
  float scale_height() const { return Fscale_height; }
  float alpha() const { return Falpha; }
  bool smooth() const { return Fsmooth; }
  int fade_in() const { return Ffade_in; }
  int fade_out() const { return Ffade_out; }
  int align() const { return Falign; }
  float time_offset() const { return Ftime_offset; }
  bool forced_subs() const { return Fforced_subs; }
  const std::array<TRGBA, 16>& Palette() const { return FPalette; }
  const TRGBA* rgba_ptr() const { return FPalette.data(); }
  uint8_t Default_Alpha() const { return FDefault_Alpha; }
  void SetDefault_Alpha(uint8_t value) { FDefault_Alpha = value; }

 private:
  // One key at pos; pos is left on the key's line.
  void ReadKey(std::string_view text, size_t pos);

  bool Fvalid = false;
  int Falign = 0;
  int Ffade_out = 0;
  float Ftime_offset = 0;
  bool Fsmooth = false;
  int Ffade_in = 0;
  int Fwidth = 0;
  float Fscale_height = 0;
  int Forg_x = 0, Forg_y = 0;
  bool Fforced_subs = false;
  float Falpha = 0;
  float Fscale_width = 0;
  int Fheight = 0;
  std::array<TRGBA, 16> FPalette{};
  uint8_t FDefault_Alpha = 255;
};
