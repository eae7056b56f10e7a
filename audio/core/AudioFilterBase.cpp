/*
 * Gives filters their shared plumbing: binding to a stage's two pins, turning properties into
 * parameter lines and back, and shaping the output pin after the input.
 */
#include "audio/core/AudioFilterBase.h"

#include "audio/core/AudioProcessor.h"
#include "audio/core/FilterParameters.h"

QString TAudioFilterBase::ClassName() const { return AudioClassName(*metaObject()); }

bool TAudioFilterBase::Init(TAudioProcessor& processor) {
  Fin_audio = &processor.Audio_In();
  Fout_audio = &processor.Audio_Out();
  return true;
}

void TAudioFilterBase::Flush(TAudioSender) {}

void TAudioFilterBase::SetParameters(const QStringList& lines) { ApplyParameters(ClassName() + '.', *this, lines); }

const QStringList& TAudioFilterBase::Parameters() {
  FParameters.clear();
  CollectParameters(ClassName() + '.', *this, FParameters);
  return FParameters;
}

void TAudioFilterBase::OwnOutputLikeInput(int32_t buffer_size) {
  Fout_audio->sample_rate = Fin_audio->sample_rate;
  Fout_audio->relation = Fin_audio->relation;
  Fout_audio->AssignChannelMap(*Fin_audio);
  // The size goes first: a pin without storage only notes it, and set_own_buffer then allocates
  // that many samples. The format is not copied.
  Fout_audio->set_buffer_size(buffer_size);
  Fout_audio->set_own_buffer(true);
}
