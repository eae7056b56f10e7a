#include "audio/core/AudioProcessor.h"

#include "audio/core/AudioFilterFactory.h"

TAudioProcessor::TAudioProcessor() : FAudioIn(std::make_unique<TAudioIO>()), FAudioOut(std::make_unique<TAudioIO>()) {
  FAudioIn->PostData = [this](TAudioSender Sender, TAudioIO& Src) { ReceiveInput(Sender, Src); };
}

TAudioProcessor::~TAudioProcessor() { FreeFilter(); }

void TAudioProcessor::FreeFilter() {
  if (FFilter) FFilter->UnInit();
  FFilter.reset();
}

QString TAudioProcessor::filter_name() const { return FFilter ? FFilter->ClassName() : QString(); }

void TAudioProcessor::set_filter_name(const QString& className) {
  FreeFilter();
  FFilter = AudioFilterFactory().GetFilter(className);
}

void TAudioProcessor::ReceiveInput(TAudioSender Sender, TAudioIO&) {
  if (!FFilter) return;  // a stage that failed Init never runs
  if (FFilter->ByPass())
    FAudioOut->Submit(Sender, *FAudioIn);
  else
    FFilter->Filter(Sender);
}

bool TAudioProcessor::Set_Input(const TAudioIO* pin) {
  if (pin) FAudioIn->Assign(*pin);
  return pin != nullptr;
}

bool TAudioProcessor::Set_Output(const TAudioIO* pin) {
  if (pin) FAudioOut->Assign(*pin);
  return pin != nullptr;
}

bool TAudioProcessor::Init() { return FFilter && FFilter->Init(*this); }
