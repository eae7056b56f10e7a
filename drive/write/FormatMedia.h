#pragma once
// Formatting as long operations: TFormatMedia sends FORMAT UNIT (DVD-RW quick format,
// DVD+RW and BD-RE formats, double-density CD preparation) and polls with TEST UNIT
// READY; a format still running at the time-out is aborted.

#include <array>

#include "drive/write/LongOp.h"

class TFormatMedia : public TLongOp {
 public:
  explicit TFormatMedia(TAbstractDevice* aDevice);

  bool StartFormat(uint16_t Profile);
  void AbortFormat();
  bool IsUnFormatted();
  bool ReadyToFormat();
  bool CanFormat() const { return false; }
  bool HdBurn = false;

 protected:
  void PollStep() override;

 private:
  uint16_t FProfile = 0;
};

// The 12-byte FORMAT UNIT parameter list.
struct TFormatDescriptor {
  uint32_t blocks = 0;
  uint8_t type = 0;
  uint32_t parameter = 0;
  uint8_t subtype = 0;
};
std::array<uint8_t, 12> FormatParameterList(const TFormatDescriptor& d, bool hdBurn);
