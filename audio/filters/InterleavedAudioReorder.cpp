#include "audio/filters/InterleavedAudioReorder.h"

#include <cstring>

#include "audio/core/AudioFilterFactory.h"
#include "audio/core/AudioProcessor.h"

FENWIX_REGISTER_AUDIO_FILTER(TInterleavedAudioReorder);

bool TInterleavedAudioReorder::Init(TAudioProcessor& processor) {
  TAudioFilterBase::Init(processor);
  if (!AudioFormatIsInterleavedPcm(Fin_audio->format())) return false;
  Fout_audio->set_format(Fin_audio->format());
  OwnOutputLikeInput(Fin_audio->buffer_size());
  FByPass = false;
  return true;
}

void TInterleavedAudioReorder::Filter(TAudioSender Sender) {
  TAudioIO& in = *Fin_audio;
  TAudioIO& out = *Fout_audio;
  const int32_t n = in.sample_count();
  const int size = in.sample_size();
  // Rewritten from the start each time: the previous block was taken when it was posted.
  out.set_sample_count(0);
  out.Reserve(n);
  for (int k = 0; k < in.channel_count(); ++k) {
    const TAudioChannelBase& from = in.channel(k);
    TAudioChannelBase* to = out.FindChannel(from.fdefinition);
    if (!to) continue;
    for (int32_t i = 0; i < n; ++i)
      std::memcpy(to->sample_buffer + std::ptrdiff_t(i) * to->sample_offset,
                  from.sample_buffer + std::ptrdiff_t(i) * from.sample_offset, size);
  }
  out.set_sample_count(n);
  in.set_sample_count(0);
  out.Post(Sender);
}
