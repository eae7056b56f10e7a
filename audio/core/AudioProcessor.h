#pragma once
// One stage of a chain: two pins and the filter between them.

#include <QString>
#include <memory>

#include "audio/core/AudioFilterBase.h"
#include "audio/core/AudioIO.h"

class TAudioProcessor {
 public:
  // The input pin posts into ReceiveInput.
  TAudioProcessor();
  TAudioProcessor(const TAudioProcessor&) = delete;
  TAudioProcessor& operator=(const TAudioProcessor&) = delete;
  virtual ~TAudioProcessor();

  QString name;

  TAudioIO& Audio_In() const { return *FAudioIn; }
  TAudioIO& Audio_Out() const { return *FAudioOut; }
  TAudioFilterBase* filter() const { return FFilter.get(); }

  // The filter's class name, or empty.
  QString filter_name() const;
  // Frees the current filter and makes a new one of that class; none when no
  // registered filter has the name.
  void set_filter_name(const QString& className);

  // Bypassed filter: the output takes the block as it is; otherwise the filter runs.
  virtual void ReceiveInput(TAudioSender Sender, TAudioIO& Src);
  virtual bool out_defined_by_in() const { return false; }
  // Copy the given pin's description into the stage's own; false for null.
  virtual bool Set_Input(const TAudioIO* pin);
  virtual bool Set_Output(const TAudioIO* pin);

  // False when the filter is missing or refuses its pins.
  bool Init();

 private:
  void FreeFilter();

  std::unique_ptr<TAudioIO> FAudioIn;
  std::unique_ptr<TAudioIO> FAudioOut;
  std::unique_ptr<TAudioFilterBase> FFilter;
};
