#pragma once
// The time estimate under the progress bar: polls a position between Min and Max at a
// slow rate and answers the elapsed and remaining time and the speed against the 1x
// rate of the medium (CD 75, DVD 676, Blu-ray 2248 sectors per second). Times are
// milliseconds on the process clock (platform/clock), so tests move time by hand.

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

// The six words of the texts; the window sets them translated.
struct TEtrTimeWords {
  QString hours = QStringLiteral("hours");
  QString hour = QStringLiteral("hour");
  QString minutes = QStringLiteral("minutes");
  QString minute = QStringLiteral("minute");
  QString seconds = QStringLiteral("seconds");
  QString second = QStringLiteral("second");
};
TEtrTimeWords& EtrTimeWords();

class TEtr : public QObject {
 public:
  using TPollEvent = std::function<void(TEtr* Sender, int32_t& Position)>;

  explicit TEtr(QObject* parent = nullptr);
  ~TEtr() override;

  // Nothing when started already or without an OnPoll handler.
  void Start();
  void Stop();
  void SetCDRatePerSecond() { FRatePerSecond = 75; }
  void SetDVDRatePerSecond() { FRatePerSecond = 676; }
  void SetBDRatePerSecond() { FRatePerSecond = 2248; }

  int32_t Min() const { return FMin; }
  int32_t Max() const { return FMax; }
  // Changed only while not started.
  void SetMin(int32_t value);
  void SetMax(int32_t value);
  int32_t Position() const { return FPosition; }
  // Also measures the instant rate since the previous position.
  void SetPosition(int32_t value);
  bool Started() const { return FStarted; }
  float Percentage() const;

  int DisplayPeriod() const { return FDisplayTimer.interval(); }
  void SetDisplayPeriod(int ms) { FDisplayTimer.setInterval(ms); }
  int PollPeriod() const { return FPollTimer.interval(); }
  void SetPollPeriod(int ms) { FPollTimer.setInterval(ms); }
  int32_t NoEtrDelay() const { return FNoEtrDelay; }
  void SetNoEtrDelay(int32_t ms) { FNoEtrDelay = ms; }
  float RatePerSecond() const { return FRatePerSecond; }
  void SetRatePerSecond(float value) { FRatePerSecond = value; }
  // 0: no cap.
  int64_t MaximumTimeEstimation() const { return FMaximumTimeEstimation; }
  void SetMaximumTimeEstimation(int64_t ms) { FMaximumTimeEstimation = ms; }

  int64_t ElapsedTime() const;
  // -1 while started.
  int64_t CompletionTime() const;
  // -1 while unknown (the first NoEtrDelay ms, and while Position is Min).
  int64_t EstimatedTimeRemaining() const;
  // The average speed as a multiple of 1x.
  double Rate() const;
  double InstantRate() const { return FInstantRate; }

  QString CoarseETRAsString() const;
  // The remaining time in a QTime format ("hh:mm:ss"); empty while unknown.
  QString FineETRAsString(const QString& format) const;

  TPollEvent OnPoll;
  std::function<void(TEtr* Sender)> OnDisplay;

  // What the two timers do.
  virtual void Poll();
  virtual void Display();

 private:
  QTimer FPollTimer;
  QTimer FDisplayTimer;
  int32_t FNoEtrDelay = 20000;
  int32_t FPosition = 0;
  int32_t FMin = 0;
  int32_t FMax = 100;
  bool FStarted = false;
  int64_t FStopTime = 0;
  int64_t FStartTime = 0;
  int64_t FLastPollTime = 0;
  float FRatePerSecond = 75;
  double FInstantRate = 0;
  int64_t FMaximumTimeEstimation = 0;
};

// "1023 b.", "1.5 Kb.", "1000 Mb.", "2048 Tb.": the size text of the log and the window.
QString SizeToText(int64_t Bytes);
