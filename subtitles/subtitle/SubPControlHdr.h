#pragma once
// One display control sequence of a sub-picture unit: delay, next offset, then commands
// ended by 0xFF. It views its unit's bytes.

#include <QRect>
#include <cstdint>

#include "subtitles/subtitle/SubPData.h"

struct TLineOff {
  uint16_t Line1Of = 0;  // top field
  uint16_t Line2Of = 0;  // bottom field
};

struct TControlHeader {
  int TimeMs = 0;
  uint16_t NextOff = 0;
  uint8_t Command = 0;  // 1 start of display, 2 stop
  uint16_t Color = 0;
  uint16_t Contrast = 0xFFF0;
  QRect PicCoord;  // left = start x, right = end x (inclusive), likewise y
  TLineOff LineOff;
};

// Delay units of the sequence: 1024 / 90000 s.
int SpuDelayToMs(int delay);
int MsToSpuDelayUnits(int ms);

class TSubPControlHdr : public TSubPData {
 public:
  explicit TSubPControlHdr(TSubPData* parent) : TSubPData(parent) {}

  // Views the parent's bytes from the offset and parses the sequence there, reading no
  // further than limit (the unit's size).
  void SetOffset(int offset) override;
  void Parse(int offset, int limit);

  // The start sequence for one area; its size.
  uint16_t BuildFirst(const QRect& Coord, TLineOff LineOff, bool ForcedDisplay, uint16_t Color, uint16_t Contrast);
  uint16_t BuildStop();
  // Start, colour and contrast without an end byte.
  uint16_t BuildColorMap(uint16_t Color, uint16_t Contrast, bool ForceDisplay);

  int Offset() const { return FOffset; }
  uint16_t HdrSize() const { return FHdrSize; }
  const TControlHeader& CH() const { return FCh; }
  int TimeMs() const { return FCh.TimeMs; }
  // Stores the time and writes the delay word (rounded down).
  void SetTimeMs(int value);
  uint16_t Next_Hdr() const { return FCh.NextOff; }
  void SetNext_Hdr(uint16_t value);
  bool Forced() const { return FForced; }
  bool HaveRect() const { return FHaveRect; }
  bool HaveColor() const { return FHaveColor; }
  bool Havecontrast() const { return FHaveContrast; }

 private:
  TControlHeader FCh;
  int FOffset = 0;
  uint16_t FHdrSize = 0;
  bool FForced = false, FHaveRect = false, FHaveColor = false, FHaveContrast = false;
};
