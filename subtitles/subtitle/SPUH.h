#pragma once
// A DVD-Video sub-picture unit: 2-bit run-length coded fields and display control
// sequences. Built from a bitmap-subtitle record or a 32-bit bitmap, parsed from memory
// or a stream, and decoded back to either.

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

#include "subtitles/subtitle/SubPControlHdr.h"
#include "subtitles/subtitle/SubPData.h"
#include "dvd/subtitlestyle/SubtitleColor.h"
#include "media/ff/AvSubtitle.h"

class TStream;
class TSub_Palette;

// Milliseconds to stop-delay units, frame-exact for PAL (40 ms) or NTSC (1001/30 ms).
int MsToSpuDelay(bool Pal, int ms);

class TSPUH : public TSubPData {
 public:
  // A unit over the given memory of size bytes (null: none yet).
  explicit TSPUH(uint8_t* Buffer = nullptr, int size = 0);

  // The unit's size; 0 when there is nothing to show (the unit then unchanged). Units
  // that would pass the 16-bit size field give 0 too.
  int BuildFromAvSubtitle(const TAVSubtitle& Avs, TSub_Palette* P);
  // The most frequent four colours of the bitmap; the bytes written, 0 for nothing.
  int BuildFromBitmap(const QImage& Bmp, int aDurationMs, uint16_t OffsetX, uint16_t OffsetY, bool ForceDisplay,
                      TSub_Palette* P);
  // Copies the unit at Mem and parses it; the unit's size, 0 for none.
  int LoadFromBuffer(const uint8_t* Mem, int Size);
  // Reads one unit; the bytes read.
  int LoadFromStream(TStream& S);
  // The number of rectangles, 0 with rects null when the unit has none.
  int StoreToAvSubtitle(TAVSubtitle& AVS, const TSub_Palette* P);
  // The bitmap covers the bounds (within 720 x 576); the number of areas drawn.
  int StoreToBitmap(QImage& Bmp, const TSub_Palette* P);

  // N ≤ 25 bits from BitIndex, counted from byte 4, most significant first.
  uint32_t GetBits(unsigned N);
  int NumberOfRects() const;
  // Union of the areas, edges inclusive; (0, 0, 0, 0) when none.
  QRect GetBounds() const;
  // Brightest-first order by alpha, then luma, with the first and third swapped.
  static void Reorder_Colors(TColor32* colors, int count);

  TSubPControlHdr* GetHeader(int i) const;
  // Sequence i's area clamped to a 720 x 576 picture.
  int AreaLeft(int i) const;
  int AreaTop(int i) const;
  int AreaWidth(int i) const;
  int AreaHeight(int i) const;

  uint16_t SPDSZ() const { return GetWord(0); }
  uint16_t SP_DCSQT_offset() const { return GetWord(2); }
  void SetSP_DCSQT_offset(uint16_t value) { SetWord(2, value); }
  int SP_DCSQT_Count() const { return static_cast<int>(DCSQTArray.size()); }
  bool Forced() const { return FForced; }
  uint16_t VobID() const { return FVobID; }
  void SetVobID(uint16_t value) { FVobID = value; }
  uint8_t CellID() const { return FCellID; }
  void SetCellID(uint8_t value) { FCellID = value; }
  int DurationMs() const { return FDurationMs; }
  void SetDurationMs(int value) { FDurationMs = value; }
  void* Menu_Buttons() const { return FMenu_Buttons; }
  void SetMenu_Buttons(void* value) { FMenu_Buttons = value; }
  bool empty() const { return Fempty; }

  int BitIndex = 0;

 private:
  void ParseSequences();
  void DecodeField(int from, int to, int first_line, int width, int height, uint8_t* pixels, int linesize);

  std::vector<std::unique_ptr<TSubPControlHdr>> DCSQTArray;
  bool FForced = false;
  uint8_t FCellID = 0;
  uint16_t FVobID = 0;
  int FDurationMs = 0;
  void* FMenu_Buttons = nullptr;  // not owned
  bool Fempty = true;
};
