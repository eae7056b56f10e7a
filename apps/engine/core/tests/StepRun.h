#pragma once
// The loading and destination steps driven without a window: a window that answers
// from a table and records what it was asked, and a run that reaches its steps, its
// disc details and a recorder given by the test.

#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "apps/engine/buffer/tests/QueuePoster.h"
#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/tests/StartedLog.h"

struct AnswerWindow : IEngineWindow {
  TEngineRun* run = nullptr;
  std::optional<QString> folder;
  std::map<TQuestion, TAnswer> answers;  // a question without an answer is cancelled
  std::vector<TQuestion> asked;
  std::optional<QString> text;       // AskText's answer; none cancels
  std::optional<QString> imageFile;  // AskImageFile's answer
  TWriterChoice choice;              // what the writer dialog's OK hands over
  int writerDialogs = 0;
  bool writerAccepted = false;
  QString stepCaption;
  bool closed = false;

  bool AskFolder(QString& f) override {
    if (folder) f = *folder;
    return folder.has_value();
  }
  bool AskWarningYesNo(const QString&) override { return false; }
  void CloseWindow() override { closed = true; }
  void SetMainCaption(const QString&) override {}
  QString CancelCaption() const override { return QStringLiteral("Cancel"); }
  void SetCancelCaption(const QString&) override {}
  void SetCancelEnabled(bool) override {}
  void ReassertTopmost() override {}
  void ShowTimeText(const QString&) override {}
  TAnswer Ask(TQuestion q, const QString&, bool) override {
    asked.push_back(q);
    const auto it = answers.find(q);
    return it == answers.end() ? TAnswer::Cancel : it->second;
  }
  bool AskText(const QString&, const QString&, QString& t) override {
    if (text) t = *text;
    return text.has_value();
  }
  bool AskImageFile(QString& f) override {
    if (imageFile) f = *imageFile;
    return imageFile.has_value();
  }
  // The dialog's OK once: a refused disc is a cancelled dialog here.
  bool SelectWriter(TEngineRun& r) override {
    ++writerDialogs;
    writerAccepted = r.AcceptWriter(choice);
    return writerAccepted;
  }
  void SetStepCaption(const QString& c) override { stepCaption = c; }
};

class StepRun : public TEngineRun {
 public:
  StepRun(AnswerWindow& w, QueuePoster& p, const QStringList& args, TAbstractDevice* recorder = nullptr)
      : TEngineRun(w, p, TCmdLine(args), QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")), recorder_(recorder) {
    w.run = this;
    Show();
  }
  using TEngineRun::CheckProjectSize;
  using TEngineRun::ChooseDestination;
  using TEngineRun::LoadProject;
  TDiscDetails& DiscInfo() { return FDisc; }
  void SetRequiredSize(int64_t v) { FRequiredSize = v; }
  char WriterLetter() const { return FWriteDevice; }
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

 private:
  TAbstractDevice* recorder_;
};
