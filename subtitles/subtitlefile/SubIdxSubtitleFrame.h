#pragma once
// A VobSub frame: the sub-picture unit read from the .sub file, handed to the packet
// unchanged.

#include "subtitles/subtitlefile/SubtitleFrameList.h"

class TSubIdxSubtitleFrame : public TAbstractSubtitleFrame {
 public:
  using TAbstractSubtitleFrame::TAbstractSubtitleFrame;
  ~TSubIdxSubtitleFrame() override;

  // The packet takes the unit over; its size.
  int RenderDVD(AVPacket* Pkt, bool Pal, QImage* Bmp, TSub_Palette& P) override;
  // Takes data (av_malloc'd, padded) over.
  void SetData(uint8_t* data, int size);
  const uint8_t* Data() const { return FData; }
  int Datasize() const { return FDatasize; }

  int64_t FFilePos = 0;

 private:
  uint8_t* FData = nullptr;
  int FDatasize = 0;
};
