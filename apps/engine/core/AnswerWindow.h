#pragma once
// The window of a run without a screen (Tarvex with "-answers=FILE", tests): every
// question is answered from the answer file, the writer is the one it names, and
// nothing is drawn. It keeps what it was asked and shown, for the log and for tests.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "apps/engine/core/EngineWindow.h"
#include "apps/engine/core/HeadlessAnswers.h"

class TAnswerWindow : public IEngineWindow, public IRunDisplay {
 public:
  TAnswerWindow() = default;
  explicit TAnswerWindow(THeadlessAnswers answers) : FAnswers(std::move(answers)) {}

  THeadlessAnswers& Answers() { return FAnswers; }
  // The run this window shows: closing passes its CloseQuery, then closes it.
  void SetRun(TEngineRun& run) { FRun = &run; }
  // Called once the window has closed.
  std::function<void()> OnClosed;
  // A finished run's outcome closes the window, as nobody clicks Retry or Close.
  void SetClosesWhenFinished(bool value) { FClosesWhenFinished = value; }

  bool Closed() const { return FClosed; }
  const std::vector<TQuestion>& Asked() const { return FAsked; }
  const QString& StepCaption() const { return FStepCaption; }
  const QString& MainCaption() const { return FMainCaption; }
  TRunState State() const { return FState; }
  // The outcome last shown; none before the run finished.
  const std::optional<TRunOutcome>& Outcome() const { return FOutcome; }

  // IEngineWindow
  IRunDisplay& Display() override { return *this; }
  void CloseWindow() override;
  TAnswer Ask(TQuestion q, const QString& Text, bool withCancel) override;
  bool AskFolder(QString& Folder) override;
  bool AskText(const QString& Caption, const QString& Prompt, QString& Text) override;
  bool AskImageFile(QString& FileName) override;
  bool SelectWriter(TEngineRun& run) override;
  bool ImageFileChosen() const override;
  bool AskFileProblem(const QString& FileName, int Type, bool Fix) override;
  void ShowInFolder(const QString&) override {}
  void ShowRefusal(const QString& Text) override { FRefusals << Text; }
  // The refusals shown, in order.
  const QStringList& Refusals() const { return FRefusals; }

  // IRunDisplay
  void SetStepCaption(const QString& Caption) override { FStepCaption = Caption; }
  void SetMainCaption(const QString& Caption) override { FMainCaption = Caption; }
  void SetApplicationTitle(const QString&) override {}
  void SetProgress(int64_t, int64_t, int64_t) override {}
  void ShowTimeText(const QString&) override {}
  void ShowBufferLevel(int Percent) override { FBufferLevel = Percent; }
  int BufferLevel() const { return FBufferLevel; }
  void ShowState(TRunState State) override { FState = State; }
  void ShowOutcome(const TRunOutcome& Outcome) override;

 private:
  // The answer file's Writer, blanks trimmed; empty when it names none.
  QString NamedWriter() const;

  THeadlessAnswers FAnswers;
  TEngineRun* FRun = nullptr;
  bool FClosed = false;
  bool FClosesWhenFinished = false;
  std::vector<TQuestion> FAsked;
  QString FStepCaption;
  QString FMainCaption;
  TRunState FState = TRunState::Idle;
  std::optional<TRunOutcome> FOutcome;
  QStringList FRefusals;
  int FBufferLevel = -1;
};
