#include "apps/engine/core/ScanProgress.h"

#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"

TScanProgress::TScanProgress(IRunDisplay& Display, std::chrono::milliseconds ShowEvery,
                             std::chrono::milliseconds LogEvery)
    : FDisplay(Display), FShowEvery(ShowEvery), FLogEvery(LogEvery) {
  FSinceLogged.start();
}

TScanProgress::~TScanProgress() {
  if (!FShown) return;
  FDisplay.SetStepCaption(QString());
  FDisplay.ShowTimeText(QString());
}

bool TScanProgress::Step(TSourceScan& Scan, int64_t Files, int64_t Folders) {
  if (FSinceLogged.elapsed() >= FLogEvery.count()) {
    FSinceLogged.restart();
    AddToLogFmt(LK_INFO, QStringLiteral("Getting files: %d files and %d folders so far"), {Files, Folders});
  }
  FLastFiles = Files;
  FLastFolders = Folders;
  // The first step is shown at once: a click on Cancel is seen from the start.
  FLastShown = !FSinceShown.isValid() || FSinceShown.elapsed() >= FShowEvery.count();
  if (!FLastShown) return !Scan.Stopping();
  FSinceShown.start();
  return Scan.Tick(Files, Folders);
}

void TScanProgress::Flush(TSourceScan& Scan) {
  if (FLastShown) return;
  FLastShown = true;
  Scan.Tick(FLastFiles, FLastFolders);
}

void TScanProgress::Show(int64_t Files, int64_t Folders) {
  if (!FShown) FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Getting files...")));
  FShown = true;
  FDisplay.ShowTimeText(LocaliseText(QStringLiteral("%1 files, %2 folders")).arg(Files).arg(Folders));
}
