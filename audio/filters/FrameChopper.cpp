#include "audio/filters/FrameChopper.h"

#include <algorithm>
#include <cstring>

#include "audio/core/AudioFilterFactory.h"
#include "audio/core/AudioProcessor.h"

FENWIX_REGISTER_AUDIO_FILTER(TFrameChopper);

bool TFrameChopper::Init(TAudioProcessor& processor) {
  TAudioFilterBase::Init(processor);
  if (frame_size <= 0 || !Fin_audio->planar()) return false;
  Fout_audio->set_own_buffer(false);  // drop storage of another format before switching
  Fout_audio->set_format(Fin_audio->format());
  Fout_audio->set_sample_count(0);
  OwnOutputLikeInput(frame_size);
  FByPass = false;
  return true;
}

void TFrameChopper::Filter(TAudioSender Sender) {
  TAudioIO& in = *Fin_audio;
  TAudioIO& out = *Fout_audio;
  const int size = in.sample_size();
  int32_t p = 0;
  while (p < in.sample_count()) {
    const int32_t held = out.sample_count();
    // A frame the consumer did not take blocks the chopper.
    if (held >= frame_size) break;
    const int32_t n = std::min(in.sample_count() - p, frame_size - held);
    out.Reserve(int64_t(held) + n);
    for (int k = 0; k < in.channel_count(); ++k) {
      const TAudioChannelBase& from = in.channel(k);
      if (TAudioChannelBase* to = out.FindChannel(from.fdefinition))
        std::memcpy(to->sample_buffer + std::ptrdiff_t(held) * size, from.sample_buffer + std::ptrdiff_t(p) * size,
                    std::size_t(n) * size);
    }
    out.set_sample_count(held + n);
    p += n;
    if (out.sample_count() == frame_size) out.Post(Sender);
  }
  in.set_sample_count(0);
}

void TFrameChopper::Flush(TAudioSender Sender) {
  TAudioIO& out = *Fout_audio;
  if (out.sample_count() <= 0 || out.sample_count() >= frame_size) return;
  out.FillSamples(frame_size - out.sample_count());
  out.Post(Sender);
}
