// libFuzzer entry of the RealMedia demuxer.
#include "fuzz/DemuxerFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzRealMediaDemuxer(data, size);
}
