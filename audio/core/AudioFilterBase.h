#pragma once
// The base of all filters. A filter's configurable values are its Q_PROPERTY
// declarations (see FilterParameters.h); ByPass and Parameters are not among them.

#include <QObject>
#include <QStringList>

#include "audio/core/AudioIO.h"

class TAudioProcessor;

class TAudioFilterBase : public QObject {
  Q_OBJECT

 public:
  TAudioFilterBase() = default;  // bypassed, no parameters

  // The class name the factory and the parameter keys use ("TFrameChopper").
  QString ClassName() const;

  virtual bool GetByPass() const { return FByPass; }
  virtual void SetByPass(bool value) { FByPass = value; }
  bool ByPass() const { return GetByPass(); }

  // Base: take the stage's two pins; true. Filters check their formats here, set up
  // their output pin and clear ByPass.
  virtual bool Init(TAudioProcessor& processor);
  // Reads the input pin, writes the output pin, takes what it used from the input and
  // posts the output.
  virtual void Filter(TAudioSender Sender) = 0;
  // Delivers what the filter still holds at the end of the stream. Base: nothing.
  virtual void Flush(TAudioSender Sender);
  // Releases what Init derived; the stage calls it before it frees the filter.
  virtual void UnInit() = 0;

  // Applies "Class.prop=value" lines to the published properties. The lines are only
  // read. EQelBadInput for an enumeration value that names no member; the lines
  // before it stay applied.
  void SetParameters(const QStringList& lines);
  // The whole configuration in the same form (owned by the filter).
  const QStringList& Parameters();

  TAudioIO* in_audio() const { return Fin_audio; }
  TAudioIO* out_audio() const { return Fout_audio; }

 protected:
  // The output pin takes the input's rate, relation and speakers, and storage of its own
  // for buffer_size samples.
  void OwnOutputLikeInput(int32_t buffer_size);

  TAudioIO* Fin_audio = nullptr;
  TAudioIO* Fout_audio = nullptr;
  bool FByPass = true;

 private:
  QStringList FParameters;
};
