#include "audio/filters/AudioformatConverter.h"

#include "audio/core/AudioFilterFactory.h"
#include "audio/core/AudioProcessor.h"
#include "platform/base/QelError.h"

FENWIX_REGISTER_AUDIO_FILTER(TAudioformatConverter);

bool TAudioformatConverter::Init(TAudioProcessor& processor) {
  TAudioFilterBase::Init(processor);
  FToFloat = nullptr;
  FFromFloat = nullptr;
  const AUDIO_DATA_FORMAT from = Fin_audio->format();
  const AUDIO_DATA_FORMAT to = Fout_audio->format();
  const TAudioConverterKernels& kernels = ActiveAudioConverterKernels();
  if (from == AD_LINEAR32F && AudioFormatIsInterleavedPcm(to))
    FFromFloat = kernels.from_float[to - AD_PCM8S];
  else if (AudioFormatIsInterleavedPcm(from) && to == AD_LINEAR32F)
    FToFloat = kernels.to_float[from - AD_PCM8S];
  else
    return false;
  OwnOutputLikeInput(Fin_audio->buffer_size());
  FByPass = false;
  return true;
}

void TAudioformatConverter::Filter(TAudioSender Sender) {
  TAudioIO& in = *Fin_audio;
  TAudioIO& out = *Fout_audio;
  const int32_t n = in.sample_count();
  const int32_t held = out.sample_count();
  out.Reserve(int64_t(held) + n);
  for (int k = 0; k < in.channel_count(); ++k) {
    const TAudioChannelBase& from = in.channel(k);
    TAudioChannelBase* to = out.FindChannel(from.fdefinition);
    if (!to || n == 0) continue;
    if (FToFloat) {
      FToFloat(from.sample_buffer, from.sample_offset, to->Samples<float>() + held, n);
    } else {
      // Float channels are contiguous; anything else is a pin wired to the wrong format.
      if (from.sample_offset != int32_t(sizeof(float))) throw EQelError("audio converter input is not planar float");
      FFromFloat(from.Samples<const float>(), to->sample_buffer + std::ptrdiff_t(held) * to->sample_offset,
                 to->sample_offset, n);
    }
  }
  out.set_sample_count(held + n);
  in.set_sample_count(0);
  out.Post(Sender);
}
