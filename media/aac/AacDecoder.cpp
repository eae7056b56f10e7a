/*
 * Adapts the FAAD2 core, which decodes one call at a time, to send and receive. send runs a packet
 * through the core until its bytes are used up or the core takes none, and queues the PCM of each
 * decoded frame; receive moves the front of that queue into an AVFrame with its own buffer. open
 * must succeed before either works, and the queue must be emptied before another packet is
 * accepted. A null packet starts draining, which lasts until flush or close.
 */
#include "media/aac/AacDecoder.h"

#include "media/ff/AvLibraries.h"

namespace {

// The largest frame FAAD2 gives: 2048 samples (1024 doubled by SBR) for each of its
// 64 channels, in doubles.
constexpr size_t kMaxFrameBytes = size_t{2048} * 64 * 8;

// The layout a frame reports: FFmpeg's where our order is one of its native ones.
void SetLayout(AVChannelLayout& layout, int channels) {
  layout = {};
  layout.nb_channels = channels;
  uint64_t mask = 0;
  switch (channels) {
    case 1: mask = AV_CH_LAYOUT_MONO; break;
    case 2: mask = AV_CH_LAYOUT_STEREO; break;
    case 4: mask = AV_CH_LAYOUT_2_2; break;
    case 6: mask = AV_CH_LAYOUT_5POINT1; break;
    default: break;
  }
  // Three, five or seven and more channels have mask 0 and report just a count: our order for
  // three is FL FC FR, which no native mask can express.
  layout.order = mask ? AV_CHANNEL_ORDER_NATIVE : AV_CHANNEL_ORDER_UNSPEC;
  layout.u.mask = mask;
}

void FreePcm(void*, uint8_t* data) { Avutil().av_free(data); }

}  // namespace

int TAacDecoder::open(const AVCodecParameters& par, const DecoderOptions& options) {
  // Closing first means a refused reopen leaves no old handle or queued frames behind.
  close();
  if (par.codec_type != AVMEDIA_TYPE_AUDIO || par.codec_id != AV_CODEC_ID_AAC) return AVERROR(EINVAL);
  const std::span<const uint8_t> extradata(
      par.extradata, par.extradata && par.extradata_size > 0 ? static_cast<size_t>(par.extradata_size) : 0);
  if (FCore.Init(options.request_sample_fmt, options.request_channels, par.sample_rate, extradata) < 0)
    return AVERROR_INVALIDDATA;
  const TAacStreamInfo& info = FCore.Info();
  const bool ready = FCore.Initialised();
  // Without extradata no stream header has been read yet, so the container's values serve until
  // send updates them.
  FParams = {"AAC", AVMEDIA_TYPE_AUDIO, ready ? info.sample_rate : par.sample_rate,
             ready ? info.channels : par.ch_layout.nb_channels, FCore.Output().sample_fmt};
  FScratch.resize(kMaxFrameBytes);
  FOpen = true;
  return 0;
}

int TAacDecoder::send(const AVPacket* packet) {
  if (!FOpen) return AVERROR(EINVAL);
  if (FDraining) return AVERROR_EOF;
  if (!packet) {
    FDraining = true;
    return 0;
  }
  // The packet is not consumed here; the caller empties the queue with receive and sends it again.
  if (!FPending.empty()) return AVERROR(EAGAIN);
  const uint8_t* data = packet->data;
  int left = packet->size;
  int64_t pts = packet->pts;
  while (left > 0) {
    int size = static_cast<int>(FScratch.size());
    const int used = FCore.Decode(FScratch.data(), &size, data, left);
    if (size > 0) {
      const TAacStreamInfo& info = FCore.Info();
      FPending.push_back({{FScratch.begin(), FScratch.begin() + size}, info.channels, info.sample_rate, pts});
      // The packet's time belongs to the first frame it yields; later frames of the same packet
      // carry none.
      pts = AV_NOPTS_VALUE;
    }
    // FAAD2 took nothing from what is left: the rest cannot be decoded.
    if (used <= 0) break;
    data += used;
    left -= used;
  }
  const TAacStreamInfo& info = FCore.Info();
  if (info.sample_rate > 0) FParams.sample_rate = info.sample_rate;
  if (info.channels > 0) FParams.channels = info.channels;
  return 0;
}

int TAacDecoder::receive(AVFrame* frame) {
  if (!FOpen) return AVERROR(EINVAL);
  if (FPending.empty()) return FDraining ? AVERROR_EOF : AVERROR(EAGAIN);
  const TAvutilEntries& util = Avutil();
  TPending& next = FPending.front();
  auto* data = static_cast<uint8_t*>(util.av_malloc(next.pcm.size()));
  if (!data) return AVERROR(ENOMEM);
  // The buffer takes over data only on success, so the failure path frees it. The frame stays
  // queued, and a later receive can try again.
  AVBufferRef* buf = util.av_buffer_create(data, next.pcm.size(), FreePcm, nullptr, 0);
  if (!buf) {
    util.av_free(data);
    return AVERROR(ENOMEM);
  }
  std::copy(next.pcm.begin(), next.pcm.end(), data);
  const int bytes = FCore.Output().bytes_per_sample;
  frame->buf[0] = buf;
  frame->data[0] = data;
  frame->extended_data = frame->data;
  frame->linesize[0] = static_cast<int>(next.pcm.size());
  frame->format = FCore.Output().sample_fmt;
  // Samples per channel: 4096 bytes of 16-bit stereo are 4096 / (2 * 2) = 1024.
  frame->nb_samples = static_cast<int>(next.pcm.size()) / (bytes * next.channels);
  frame->sample_rate = next.sample_rate;
  SetLayout(frame->ch_layout, next.channels);
  frame->pts = frame->best_effort_timestamp = next.pts;
  FPending.pop_front();
  return 0;
}

void TAacDecoder::flush() {
  FPending.clear();
  FDraining = false;
}

void TAacDecoder::close() {
  flush();
  FCore = {};
  FOpen = false;
}

const TAvComponent& AacDecoderComponent() {
  static const TAvComponent record{EFFMPEG_REGISTER_TYPE::FFRT_CODEC, "AAC", {AV_CODEC_ID_AAC}, true, [] {
                                     return std::make_unique<TAacDecoder>();
                                   }};
  return record;
}

void RegisterAacDecoder() { RegisterAvComponent(AacDecoderComponent(), true); }
