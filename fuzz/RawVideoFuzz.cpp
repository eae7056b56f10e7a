#include "fuzz/RawVideoFuzz.h"

#include <vector>

#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "media/fourcc/FourCC.h"
#include "mediaio/rawvideo/RawVideoDecoder.h"

int FuzzRawVideoDecoder(const std::uint8_t* data, std::size_t size) {
  static const bool ready = LoadAvLibraries(false);
  if (!ready || size < 6) return 0;
  static constexpr AVPixelFormat kFormats[] = {AV_PIX_FMT_NONE,    AV_PIX_FMT_BGR24,   AV_PIX_FMT_PAL8,
                                               AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUYV422, AV_PIX_FMT_RGB555LE,
                                               AV_PIX_FMT_BGRA,    AV_PIX_FMT_YUV410P};
  static constexpr uint32_t kTags[] = {0,
                                       MakeFourCC('r', 'a', 'w', ' '),
                                       MakeFourCC('T', 'O', 'P', 'D'),
                                       MakeFourCC('I', '4', '2', '0'),
                                       MakeFourCC('Y', 'U', 'Y', '2'),
                                       MakeFourCC('Y', 'V', 'U', '9')};
  static constexpr int kBits[] = {0, 4, 8, 9, 12, 15, 16, 24, 32, 7};
  AVCodecParameters par{};
  par.codec_type = AVMEDIA_TYPE_VIDEO;
  par.codec_id = AV_CODEC_ID_RAWVIDEO;
  par.format = kFormats[data[0] % std::size(kFormats)];
  par.width = 1 + data[1] % 64;
  par.height = 1 + data[2] % 64;
  par.codec_tag = kTags[data[3] % std::size(kTags)];
  par.bits_per_raw_sample = kBits[data[4] % std::size(kBits)];
  const int pieces = 1 + data[5] % 4;
  TRawVideoDecoder raw;
  if (raw.open(par, {}) < 0) return 0;
  const std::size_t body = size - 6, piece = body / std::size_t(pieces) + 1;
  TAvFramePtr frame = MakeAvFrame();
  for (std::size_t at = 0; at < body; at += piece) {
    // Packets carry zeroed padding, as demuxers hand them over.
    std::vector<std::uint8_t> bytes(data + 6 + at, data + 6 + std::min(body, at + piece));
    const int length = int(bytes.size());
    bytes.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    AVPacket packet{};
    packet.data = bytes.data();
    packet.size = length;
    raw.send(&packet);
    while (raw.receive(frame.get()) == 0) Avutil().av_frame_unref(frame.get());
  }
  raw.close();
  return 0;
}
