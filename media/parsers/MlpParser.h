#pragma once
// Cuts MLP and TrueHD streams into access units. Each unit header is checked (major sync
// checksum, substream directory parity, substreams inside the unit); the stream's
// parameters are taken at every major sync, and units before the first one are dropped.

#include <array>
#include <vector>

#include "media/crc/CrcTable.h"
#include "media/parsers/AudioStreamParams.h"

struct TMlp_SubStream {
  bool restart_absent = false;
  bool extra_word = false;
  bool crc_present = false;
  uint16_t start = 0;  // bytes from the unit start
  uint16_t size = 0;
};

class TMlpParser : public TAudioFrameParser {
 public:
  TMlpParser();
  int parse(ParsedParams& params, const uint8_t** out, int* out_size, const uint8_t* in, int in_size) override;

 private:
  enum class EHeader { NeedMore, Valid, DropByte, Reset };
  EHeader ParseHeader();
  EHeader ParseMajorSync();
  EHeader ParseDirectory(int start);
  void Publish();
  void Reset();
  int TakeUnit(const uint8_t** out, int* out_size, const uint8_t* in, int in_size, int used, int fed);

  TCrcContext FCrc;
  std::vector<TMlp_SubStream> FSubStreams;
  int FSubStreamCount = 0;  // 0 until a major sync told it
  int FHeaderNeeded = 8;
  int FHeaderFill = 0;
  int FUnitLength = 0;
  bool FTrueHd = false, FMajorSync = false, FVariableRate = false;
  int FGroup1Bits = 0, FGroup2Bits = 0, FGroup1Rate = 0, FGroup2Rate = 0;
  int FChannels6 = 0, FChannels8 = 0, FMlpChannels = 0;
  int FAccessUnitSize = 0, FAccessUnitSizePow2 = 0;
  int64_t FPeakBitRate = 0;
  std::array<uint8_t, 96> FHeader{};
  std::array<uint8_t, 8192> FUnit{};  // the largest unit: 4095 words
  int FAssembled = 0;
  int FUnitMissing = 0;
};
