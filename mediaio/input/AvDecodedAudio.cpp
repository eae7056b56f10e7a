/*
 * Converts a decoded frame to interleaved samples through a channel map, and narrows 32-bit
 * samples to 16 in a separate step. The map decides the channel count, and the labels are filled
 * in from the result once the conversion has succeeded.
 */
#include "mediaio/input/AvDecodedAudio.h"

#include <cstring>

#include "mediaio/input/AvSampleConverter.h"
#include "mediaio/input/AvTime.h"

bool MakeDecodedAudio(const AVFrame& frame, AVCodecID codec, AVSampleFormat out, AVRational time_base,
                      TAvDecodedAudio& audio) {
  const int channels = frame.ch_layout.nb_channels;
  TAvChannelMap map;
  if (channels == 5 && (codec == AV_CODEC_ID_AC3 || codec == AV_CODEC_ID_EAC3))
    map = FiveToSixChannelMap(frame.ch_layout);
  // Also catches a five-channel layout for which no six-channel map was found.
  if (map.empty()) map = IdentityChannelMap(channels);
  audio = {};
  if (!ConvertAvSamples(frame, map, out, audio.data)) return false;
  audio.channels = static_cast<int>(map.size());
  // Only the five-to-six map changes the count, so a difference means 5.1.
  if (audio.channels != channels)
    audio.channel_mask = AV_CH_LAYOUT_5POINT1;
  else if (frame.ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
    audio.channel_mask = frame.ch_layout.u.mask;
  audio.sample_rate = frame.sample_rate;
  audio.samples = frame.nb_samples;
  audio.format = out;
  audio.pts = ToMicroseconds(frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts,
                             time_base);
  return true;
}

void NarrowS32ToS16(TAvDecodedAudio& audio) {
  const size_t count = audio.data.size() / sizeof(int32_t);
  for (size_t i = 0; i < count; ++i) {
    int32_t v;
    std::memcpy(&v, audio.data.data() + i * sizeof v, sizeof v);
    const int16_t high = static_cast<int16_t>(v >> 16);
    // Writing in place works because sample i is written at byte 2 * i and read at 4 * i, so
    // unread samples are not overwritten.
    std::memcpy(audio.data.data() + i * sizeof high, &high, sizeof high);
  }
  audio.data.resize(count * sizeof(int16_t));
  audio.format = AV_SAMPLE_FMT_S16;
}
