#pragma once
// What a run shows while it writes: its captions, its progress, the time text, its
// phase and its outcome. The main window draws it; a run without a screen shows none.

#include <QString>
#include <cstdint>

// The run's phase. The run keeps it; the window shows it (Cancel, or Close once the
// run has finished; no Cancel while the drive finalises or formats). Completing: the
// disc is done, the record is made and the drive let go.
enum class TRunState {
  Idle,
  Preparing,
  Writing,
  Formatting,
  Finalising,
  Verifying,
  Completing,
  FinishedOk,
  FinishedFailed
};

inline bool Finished(TRunState s) { return s == TRunState::FinishedOk || s == TRunState::FinishedFailed; }

// The look of a finished run.
struct TRunOutcome {
  bool Failed = false;
  QString RetryCaption;      // the Retry button's text ("Retry", "Another copy"); empty hides it
  bool OpenDetails = false;  // the run stays open: the log is shown below the progress
};

class IRunDisplay {
 public:
  virtual ~IRunDisplay() = default;
  // The caption under the animation ("Erasing %s...", the refusal of a disc).
  virtual void SetStepCaption(const QString& Caption) = 0;
  // The window's title; the title the desktop shows for the program (the share done).
  virtual void SetMainCaption(const QString& Caption) = 0;
  virtual void SetApplicationTitle(const QString& Title) = 0;
  virtual void SetProgress(int64_t Min, int64_t Max, int64_t Position) = 0;
  // The text under the progress bar.
  virtual void ShowTimeText(const QString& Text) = 0;
  // How full the ring buffer is while writing, in percent; below 0 outside the write.
  virtual void ShowBufferLevel(int Percent) = 0;
  virtual void ShowState(TRunState State) = 0;
  virtual void ShowOutcome(const TRunOutcome& Outcome) = 0;
};
