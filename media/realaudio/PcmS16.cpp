#include "media/realaudio/PcmS16.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/ff/AvLibraries.h"

namespace {

int16_t ToS16(float v) { return int16_t(std::clamp<long>(std::lrintf(v * 32768.0f), -32768, 32767)); }

void FreePcm(void*, uint8_t* data) { Avutil().av_free(data); }

}  // namespace

uint32_t WriteS16(const AVFrame& frame, uint8_t* out, uint32_t room) {
  const int channels = frame.ch_layout.nb_channels;
  const auto fmt = AVSampleFormat(frame.format);
  uint32_t written = 0;
  for (int s = 0; s < frame.nb_samples; ++s)
    for (int ch = 0; ch < channels; ++ch) {
      if (written + 2 > room) return written;
      int16_t v = 0;
      if (fmt == AV_SAMPLE_FMT_FLTP)
        v = ToS16(reinterpret_cast<const float*>(frame.extended_data[ch])[s]);
      else if (fmt == AV_SAMPLE_FMT_FLT)
        v = ToS16(reinterpret_cast<const float*>(frame.extended_data[0])[s * channels + ch]);
      else if (fmt == AV_SAMPLE_FMT_S16)
        v = reinterpret_cast<const int16_t*>(frame.extended_data[0])[s * channels + ch];
      else if (fmt == AV_SAMPLE_FMT_S16P)
        v = reinterpret_cast<const int16_t*>(frame.extended_data[ch])[s];
      std::memcpy(out + written, &v, 2);
      written += 2;
    }
  return written;
}

int MakeS16Frame(AVFrame* frame, const std::vector<uint8_t>& pcm, int channels, int sample_rate, int64_t pts) {
  const TAvutilEntries& util = Avutil();
  auto* data = static_cast<uint8_t*>(util.av_malloc(pcm.size()));
  if (!data) return AVERROR(ENOMEM);
  AVBufferRef* buf = util.av_buffer_create(data, pcm.size(), FreePcm, nullptr, 0);
  if (!buf) {
    util.av_free(data);
    return AVERROR(ENOMEM);
  }
  std::copy(pcm.begin(), pcm.end(), data);
  channels = std::max(channels, 1);
  frame->buf[0] = buf;
  frame->data[0] = data;
  frame->extended_data = frame->data;
  frame->linesize[0] = int(pcm.size());
  frame->format = AV_SAMPLE_FMT_S16;
  frame->nb_samples = int(pcm.size()) / (2 * channels);
  frame->sample_rate = sample_rate;
  frame->ch_layout = AVChannelLayout{AV_CHANNEL_ORDER_UNSPEC, channels, {0}, nullptr};
  frame->pts = frame->best_effort_timestamp = pts;
  return 0;
}
