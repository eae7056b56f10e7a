#pragma once
// The loading and destination steps driven without a window: the answer-file window,
// its answers set by the test, and a run that reaches its steps, its disc details and
// a recorder given by the test (drive R).

#include <QStringList>
#include <optional>

#include "apps/engine/buffer/tests/QueuePoster.h"
#include "apps/engine/core/AnswerWindow.h"
#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/tests/StartedLog.h"

class StepRun : public TEngineRun {
 public:
  StepRun(TAnswerWindow& w, QueuePoster& p, const QStringList& args, TAbstractDevice* recorder = nullptr)
      : TEngineRun(w, p, TCmdLine(args), QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")),
        poster_(p),
        recorder_(recorder) {
    w.SetRun(*this);
    Show();
  }
  using TEngineRun::CheckProjectSize;
  using TEngineRun::ChooseDestination;
  using TEngineRun::CleanCacheGarbage;
  // The first step, its scan's end waited for: whether the project loaded. The steps
  // after it are the test's to call.
  bool Load() {
    loaded_.reset();
    LoadProject();
    return poster_.RunUntil([this] { return loaded_.has_value(); }) && *loaded_;
  }
  using TEngineRun::RefuseDisc;
  TDiscDetails& DiscInfo() { return FDisc; }
  void SetRequiredSize(int64_t v) { FRequiredSize = v; }
  char WriterLetter() const { return FWriteDevice; }
  // The offer's probe; a test gives the project's probe and this one the same answers.
  auto& AudioDurationProbe() { return FAudioDurationProbe; }
  int& ProbeThreads() { return FProbeThreads; }
  int32_t TrackStart() const { return FTrackStart; }

 protected:
  TAbstractDevice* DeviceOfLetter(char l) override {
    if (!recorder_) return TEngineRun::DeviceOfLetter(l);
    return l == 'R' ? recorder_ : nullptr;
  }
  QDate Today() const override { return QDate(2011, 3, 5); }
  std::vector<std::pair<char, QString>> Writers(bool rescan) override {
    if (!recorder_) return TEngineRun::Writers(rescan);
    return {{'R', QStringLiteral("QEL Virtual recorder")}};
  }
  void ProjectLoaded(bool loaded) override { loaded_ = loaded; }

 private:
  QueuePoster& poster_;
  TAbstractDevice* recorder_;
  std::optional<bool> loaded_;
};
