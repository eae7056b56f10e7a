#include "fuzz/AacDecoderFuzz.h"

#include <algorithm>
#include <array>
#include <vector>

#include "media/aac/AacFrameDecoder.h"

int FuzzAacDecoder(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr std::array<AVSampleFormat, 8> kFormats = {AV_SAMPLE_FMT_NONE, AV_SAMPLE_FMT_U8,  AV_SAMPLE_FMT_S16,
                                                             AV_SAMPLE_FMT_S32,  AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_DBL,
                                                             AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_FLTP};
  const std::uint8_t setup = data[0];
  const std::size_t extra = std::min<std::size_t>(setup >> 4, size - 1);
  const std::span<const std::uint8_t> extradata(data + 1, extra);
  // Demuxers hand packets over with zeroed padding behind them; so does this.
  std::vector<std::uint8_t> stream(data + 1 + extra, data + size);
  const int length = static_cast<int>(stream.size());
  stream.resize(stream.size() + 64, 0);

  TAacFrameDecoder aac;
  if (aac.Init(kFormats[setup & 7], setup & 8 ? 2 : 0, 48000, extradata) < 0) return 0;
  std::vector<std::uint8_t> out(std::size_t{32} * 1024);
  int at = 0;
  while (at < length) {
    int room = static_cast<int>(out.size());
    const int used = aac.Decode(out.data(), &room, stream.data() + at, length - at);
    if (used <= 0) break;
    at += used;
  }
  return 0;
}
