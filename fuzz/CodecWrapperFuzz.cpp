#include "fuzz/CodecWrapperFuzz.h"

#include <memory>
#include <vector>

#include "media/dmo/DmoDecoder.h"
#include "media/dmo/DmoModules.h"
#include "media/ff/AvLibraries.h"
#include "media/ff/AvOwners.h"
#include "media/realaudio/QuickTimeAudioDecoder.h"
#include "media/realaudio/QuickTimeModules.h"
#include "media/realvideo/RealVideoDecoder.h"
#include "media/realvideo/RealVideoModules.h"

namespace {

// Packets and frames beyond these tell the fuzzer nothing more and slow it down.
constexpr int kMaxPackets = 64;

struct TChoice {
  AVCodecID id;
  AVMediaType type;
};

constexpr TChoice kChoices[] = {
    {AV_CODEC_ID_RV10, AVMEDIA_TYPE_VIDEO},   {AV_CODEC_ID_RV20, AVMEDIA_TYPE_VIDEO},
    {AV_CODEC_ID_RV30, AVMEDIA_TYPE_VIDEO},   {AV_CODEC_ID_RV40, AVMEDIA_TYPE_VIDEO},
    {AV_CODEC_ID_QCELP, AVMEDIA_TYPE_AUDIO},  {AV_CODEC_ID_QDM2, AVMEDIA_TYPE_AUDIO},
    {AV_CODEC_ID_WMAV1, AVMEDIA_TYPE_AUDIO},  {AV_CODEC_ID_WMAV2, AVMEDIA_TYPE_AUDIO},
    {AV_CODEC_ID_WMAPRO, AVMEDIA_TYPE_AUDIO}, {AV_CODEC_ID_WMAVOICE, AVMEDIA_TYPE_AUDIO},
    {AV_CODEC_ID_VC1, AVMEDIA_TYPE_VIDEO},    {AV_CODEC_ID_WMV3, AVMEDIA_TYPE_VIDEO},
};

std::unique_ptr<IDecoder> MakeDecoder(AVCodecID id) {
  switch (id) {
    case AV_CODEC_ID_RV10:
    case AV_CODEC_ID_RV20:
    case AV_CODEC_ID_RV30:
    case AV_CODEC_ID_RV40: return std::make_unique<TRealVideoDecoder>();
    case AV_CODEC_ID_QCELP:
    case AV_CODEC_ID_QDM2: return std::make_unique<TQuickTimeAudioDecoder>();
    default: return std::make_unique<TDmoDecoder>();
  }
}

}  // namespace

int FuzzCodecWrappers(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    if (!LoadAvLibraries(true)) return false;
    // The codecs' own complaints about broken input are not findings.
    Avutil().av_log_set_callback(nullptr);
    RegisterRealVideoModules();
    RegisterQuickTimeModules();
    RegisterDmoModules();
    return true;
  }();
  if (!ready || size < 4) return 0;
  const TChoice& choice = kChoices[data[0] % std::size(kChoices)];
  const std::size_t extra_size = std::min<std::size_t>(data[1] % 64, size - 4);
  std::vector<std::uint8_t> extradata(data + 4, data + 4 + extra_size);
  extradata.resize(extra_size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  AVCodecParameters par{};
  par.codec_type = choice.type;
  par.codec_id = choice.id;
  par.extradata = extradata.data();
  par.extradata_size = int(extra_size);
  if (choice.type == AVMEDIA_TYPE_VIDEO) {
    par.width = 16 * (1 + data[2] % 8);
    par.height = 16 * (1 + data[3] % 8);
  } else {
    par.sample_rate = 8000 * (1 + data[2] % 6);
    par.ch_layout = AVChannelLayout{AV_CHANNEL_ORDER_UNSPEC, 1 + data[3] % 2, {0}, nullptr};
    par.block_align = 1 + data[2] * 4;
    par.bit_rate = 64000;
    par.codec_tag = choice.id == AV_CODEC_ID_QDM2 ? MKTAG('Q', 'D', 'M', '2') : 0;
  }
  std::unique_ptr<IDecoder> decoder = MakeDecoder(choice.id);
  if (decoder->open(par, {}) < 0) return 0;
  TAvPacketPtr packet = MakeAvPacket();
  TAvFramePtr frame = MakeAvFrame();
  std::size_t at = 4 + extra_size;
  for (int n = 0; n < kMaxPackets && at + 2 <= size; ++n) {
    const std::size_t length = std::min<std::size_t>(std::size_t(data[at]) << 8 | data[at + 1], size - at - 2);
    at += 2;
    if (length == 0) continue;
    if (Avcodec().av_new_packet(packet.get(), int(length)) < 0) break;
    std::memcpy(packet->data, data + at, length);
    at += length;
    decoder->send(packet.get());
    while (decoder->receive(frame.get()) == 0) Avutil().av_frame_unref(frame.get());
    Avcodec().av_packet_unref(packet.get());
  }
  decoder->send(nullptr);
  while (decoder->receive(frame.get()) == 0) Avutil().av_frame_unref(frame.get());
  decoder->close();
  return 0;
}
