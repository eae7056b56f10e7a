#include "apps/engine/core/Etr.h"

#include <QTime>
#include <algorithm>

#include "platform/clock/Clock.h"

namespace {

int64_t NowMs() { return fenwix::platform::Clock().NowMs(); }

constexpr int64_t kSecond = 1000;
constexpr int64_t kHour = 3600 * kSecond;

}  // namespace

TEtrTimeWords& EtrTimeWords() {
  static TEtrTimeWords words;
  return words;
}

TEtr::TEtr(QObject* parent) : QObject(parent) {
  FPollTimer.setInterval(15000);
  FDisplayTimer.setInterval(1000);
  connect(&FPollTimer, &QTimer::timeout, this, [this] { Poll(); });
  connect(&FDisplayTimer, &QTimer::timeout, this, [this] { Display(); });
}

TEtr::~TEtr() { Stop(); }

void TEtr::Start() {
  if (FStarted || !OnPoll) return;
  FPosition = FMin;
  FStartTime = FLastPollTime = NowMs();
  FStarted = true;
  FPollTimer.start();
  FDisplayTimer.start();
  Display();
}

void TEtr::Stop() {
  if (!FStarted) return;
  FStarted = false;
  FStopTime = NowMs();
  FPollTimer.stop();
  FDisplayTimer.stop();
  Display();
}

void TEtr::SetMin(int32_t value) {
  if (!FStarted) FMin = value;
}

void TEtr::SetMax(int32_t value) {
  if (!FStarted) FMax = value;
}

void TEtr::SetPosition(int32_t value) {
  const int32_t previous = FPosition;
  const int64_t previousPoll = FLastPollTime;
  FPosition = value;
  FLastPollTime = NowMs();
  const double expected = static_cast<double>(FLastPollTime - previousPoll) * FRatePerSecond / 1000.0;
  FInstantRate = expected != 0 ? (value - previous) / expected : 0;
}

float TEtr::Percentage() const {
  if (FMax == FMin) return 0;
  return static_cast<float>(FPosition - FMin) * 100.0f / static_cast<float>(FMax - FMin);
}

int64_t TEtr::CompletionTime() const { return FStarted ? -1 : FStopTime - FStartTime; }

int64_t TEtr::ElapsedTime() const { return FStarted ? NowMs() - FStartTime : CompletionTime(); }

int64_t TEtr::EstimatedTimeRemaining() const {
  const int64_t now = NowMs();
  if (now - FStartTime < FNoEtrDelay || FPosition == FMin) return -1;
  const double total = static_cast<double>(FLastPollTime - FStartTime) * (FMax - FMin) / (FPosition - FMin);
  int64_t remaining = static_cast<int64_t>(total) - (now - FStartTime);
  if (FMaximumTimeEstimation > 0) remaining = std::min(remaining, FMaximumTimeEstimation);
  return std::max<int64_t>(remaining, 0);
}

double TEtr::Rate() const {
  const double divisor = static_cast<double>(FLastPollTime - FStartTime) * FRatePerSecond / 1000.0;
  return divisor != 0 ? (FPosition - FMin) / divisor : 0;
}

QString TEtr::CoarseETRAsString() const {
  const int64_t r = EstimatedTimeRemaining();
  const TEtrTimeWords& w = EtrTimeWords();
  if (r < 0) return {};
  if (r > 2 * kHour) return QStringLiteral("%1 %2").arg(r / kHour).arg(w.hours);
  if (r > kHour) return QStringLiteral("1 ") + w.hour;
  if (r > 66 * kSecond) return QStringLiteral("%1 %2").arg(r / (60 * kSecond) + 1).arg(w.minutes);
  if (r <= 5 * kSecond) return QStringLiteral("5 ") + w.seconds;
  return QStringLiteral("%1 %2").arg(r / kSecond / 5 * 5).arg(w.seconds);
}

QString TEtr::FineETRAsString(const QString& format) const {
  const int64_t r = EstimatedTimeRemaining();
  if (r < 0) return {};
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(r % (24 * kHour))).toString(format);
}

void TEtr::Poll() {
  if (NowMs() - FStartTime < FNoEtrDelay || !OnPoll) return;
  int32_t position = FPosition;
  OnPoll(this, position);
  SetPosition(position);
}

void TEtr::Display() {
  if (OnDisplay) OnDisplay(this);
}

QString SizeToText(int64_t Bytes) {
  if (Bytes < 1024) return QString::asprintf("%-4u %s", static_cast<unsigned>(Bytes), "b.");
  static const char* const kSuffixes[] = {"Kb.", "Mb.", "Gb.", "Tb."};
  double value = static_cast<double>(Bytes) / 1024.0;
  int suffix = 0;
  while (value >= 1024 && suffix < 3) {
    value /= 1024;
    ++suffix;
  }
  if (value >= 1000) return QString::asprintf("%u %s", static_cast<unsigned>(value), kSuffixes[suffix]);
  return QString::asprintf("%.3g %s", value, kSuffixes[suffix]);
}
