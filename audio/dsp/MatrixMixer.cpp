#include "audio/dsp/MatrixMixer.h"

#include <vector>

#include "audio/core/AudioFilterFactory.h"
#include "audio/core/AudioProcessor.h"

FENWIX_REGISTER_AUDIO_FILTER(TMatrixMixer);

namespace {

std::vector<uint8_t> SpeakersOf(const TAudioIO& pin) {
  std::vector<uint8_t> list;
  list.reserve(static_cast<size_t>(pin.channel_count()));
  for (int k = 0; k < pin.channel_count(); ++k) list.push_back(pin.channel(k).fdefinition);
  return list;
}

}  // namespace

bool TMatrixMixer::Init(TAudioProcessor& processor) {
  TAudioFilterBase::Init(processor);
  TAudioIO& in = *Fin_audio;
  TAudioIO& out = *Fout_audio;
  if (in.format() != AD_LINEAR32F || out.format() != AD_LINEAR32F) return false;
  out.sample_rate = in.sample_rate;
  if (in.channel_count() == out.channel_count()) {
    FByPass = true;
    out.set_own_buffer(false);
    return true;
  }
  FByPass = false;
  out.set_own_buffer(true);
  const int n = in.channel_count(), m = out.channel_count();
  if (n < 1 || n > 8 || m < 1 || m > 8) return false;
  const TMixLevels levels{normalize_matrix, voice_control, expand_stereo, center_level,
                          side_level,       back_level,    lfe_level,     gain};
  M = BuildMixMatrix(SpeakersOf(in), in.relation, SpeakersOf(out), out.relation, levels);
  FKernels = &ActiveDspKernels();
  return true;
}

void TMatrixMixer::Filter(TAudioSender Sender) {
  TAudioIO& in = *Fin_audio;
  TAudioIO& out = *Fout_audio;
  const int32_t count = in.sample_count();
  out.Reserve(count);
  const float* ip[8];
  float* op[8];
  for (int i = 0; i < in.channel_count(); ++i) ip[i] = in.channel(i).Samples<const float>();
  for (int j = 0; j < out.channel_count(); ++j) op[j] = out.channel(j).Samples<float>();
  float matrix[8][8];
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) matrix[i][j] = M[i][j];
  if (count > 0) FKernels->Mix(ip, in.channel_count(), op, out.channel_count(), matrix, count);
  out.set_sample_count(count);
  in.set_sample_count(0);
  out.Post(Sender);
}
