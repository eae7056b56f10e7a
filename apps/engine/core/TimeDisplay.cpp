// The time estimate of the write: it polls the writer's position and shows the
// progress, the remaining time and, for advanced users, the speed, through the window
// interface (so a run without a screen keeps the same figures).

#include <QTime>
#include <algorithm>
#include <cmath>

#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/Etr.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"

void TEngineRun::TimeEstimPoll(int32_t& Position) {
  if (FStep == WRS_WRITE)
    Position = FBuffer->WriterPosition();
  else if (FStep != WRS_COPYDATATOIMG)
    Position = TimeEstim->Min();
}

void TEngineRun::TimeEstimDisplay() {
  if (FStep == WRS_WRITE) {
    FDisplay.SetProgress(FBuffer->SectorIndexMin(), FBuffer->SectorIndexMax(), FBuffer->WriterPosition());
    QString text = TimeEstim->CoarseETRAsString();
    if (FSettings->Gen_AdvancedUser()) {
      const double instant = TimeEstim->InstantRate();
      // Only measured speeds count: before the first poll the rate is a mere 0, and
      // those displays would pull the average far below the real one.
      if (instant != 0) {
        AvgR += instant;
        ++RPollCount;
      }
      if (instant != 0 && !text.isEmpty())
        text += QStringLiteral(", ") + QString::asprintf("Instant speed %.2fx - Avg %.2fx", instant, AvgR / RPollCount);
    }
    FDisplay.ShowTimeText(text);
    const int32_t size = FBuffer->BufferSize();
    FDisplay.ShowBufferLevel(
        size > 0 ? int(std::clamp<int64_t>(int64_t(FBuffer->BufferOccupation()) * 100 / size, 0, 100)) : 0);
    const QString caption = FTweak.HasMainCaption() ? FTweak.MainCaption() : QStringLiteral("Kestory");
    FDisplay.SetApplicationTitle(QString::asprintf("%2.0f%% - ", double(TimeEstim->Percentage())) + caption);
  } else if (FStep == WRS_COPYDATATOIMG) {
    FDisplay.ShowTimeText(TimeEstim->CoarseETRAsString());
    FDisplay.ShowBufferLevel(-1);
  } else {
    FDisplay.ShowTimeText(QString());
    FDisplay.ShowBufferLevel(-1);
    FDisplay.SetProgress(0, 1, 0);
  }
}

void TEngineRun::LogAverageSpeed() {
  if (RPollCount > 0)
    AddToLogFmt(LK_INFO, QStringLiteral("Average speed %.2fx Reference 1x = %.2f kbps"),
                {AvgR / RPollCount, double(TimeEstim->RatePerSecond()) * 2});
}

void TEngineRun::ShowLongOpProgress(TDateTime Remaining, uint16_t Progress) {
  FDisplay.SetProgress(0, 65535, Progress);
  const int64_t ms = std::llround(std::max(Remaining, 0.0) * 86'400'000.0) % 86'400'000;
  FDisplay.ShowTimeText(LocaliseText(QStringLiteral("Estimated remaining time:")) + QLatin1Char(' ') +
                        QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("mm:ss")));
}
