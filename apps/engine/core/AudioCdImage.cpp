// The image of an audio CD: every file of the project's root decoded on a thread of its
// own (TAudioCdImageBuilder) into one file of raw 2352-byte sectors, with the track
// boundaries the cue sheet is built from; its progress and its end reach the run here.

#include <QElapsedTimer>
#include <QTime>
#include <algorithm>
#include <exception>

#include "apps/engine/core/AudioCdImageBuilder.h"
#include "apps/engine/core/EngineRun.h"
#include "apps/manager/project/FenwixProject.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"

bool TEngineRun::StartAudioCdImage() {
  if (FCancelled) return false;
  FDisplay.SetStepCaption(LocaliseText(QStringLiteral("Building Audio CD image...")));
  AddToLog(LK_INFO, QStringLiteral("Start building AUDIO CD image"));
  const int64_t estimate =
      qRound64(double(FProject->RootDir().AudioDuration()) / 1e6 * TAudioCdImageBuilder::kBytesPerSecond);
  QString name = QStringLiteral("Kestory");
  if (!FSettings->BuildTempFileName(name, estimate)) {
    AddToLog(LK_ERROR, QStringLiteral("Unable to find a place for the temporary files."));
    return false;
  }
  FTemporaryImageFile = name;
  MediaReady();  // a file that cannot be decoded without them stops the build
  // What the build reads is handed over now: the project and the settings stay here.
  TAudioCdImageJob job;
  job.ImageFile = name;
  job.SoundLevel = FSettings->Aud_SoundLevel();
  job.NoGap = FSettings->Aud_NoGap();
  job.MaximumSectors = std::max<int64_t>(1, estimate / TAudioCdImageBuilder::kSectorBytes);
  TManagerFolderEntry& root = FProject->RootDir();
  for (int i = 0; i < root.FileCount(false); ++i)
    job.Sources.push_back({root.File(i)->OriginalPath(), root.File(i)->AudioStreamIndex()});
  FDisplay.SetProgress(0, job.MaximumSectors, 0);
  QElapsedTimer elapsed;
  elapsed.start();
  if (!FAudioImage) FAudioImage = std::make_unique<TAudioCdImageBuilder::TWork>(FPoster);
  FAudioImage->Start(
      [job = std::move(job)](TAudioCdImageBuilder::TWork& work) { return TAudioCdImageBuilder(job).Run(work); },
      [this, elapsed](int64_t position, int64_t maximum) { AudioCdImageProgress(position, maximum, elapsed); },
      [this](const TAudioCdImageResult& result) { AudioCdImageDone(result); });
  return true;
}

void TEngineRun::AudioCdImageProgress(int64_t Position, int64_t Maximum, const QElapsedTimer& Elapsed) {
  FDisplay.SetProgress(0, Maximum, Position);
  if (Position < 1) {
    FDisplay.ShowTimeText(QString());
    return;
  }
  const double remainingMs = double(Elapsed.elapsed()) * std::max(0.0, double(Maximum) / double(Position) - 1);
  FDisplay.ShowTimeText(LocaliseText(QStringLiteral("Estimated remaining time:")) + u' ' +
                        QTime(0, 0).addMSecs(int(remainingMs)).toString(QStringLiteral("mm:ss")));
}

void TEngineRun::AudioCdImageDone(const TAudioCdImageResult& Result) {
  bool ok = false;
  try {
    ok = TakeAudioCdImage(Result) && !CancelRequested() && StartWrite();
  } catch (const std::exception& e) {
    AddToLog(LK_CRITICAL, QString::fromUtf8(e.what()));
  }
  if (!ok) EndFailedSequence();
}

bool TEngineRun::TakeAudioCdImage(const TAudioCdImageResult& Result) {
  if (Result.End != TAudioCdImageEnd::Built) return false;
  FAudioList = Result.TrackStarts;
  const int64_t checked = FRequiredSize;
  FRequiredSize = Result.Size;
  if (!Result.Problems.isEmpty()) {
    const QString text = LocaliseText(QStringLiteral("These audio files do not decode whole:")) +
                         QStringLiteral("\r\n") + Result.Problems.join(QStringLiteral("\r\n")) +
                         QStringLiteral("\r\n") +
                         LocaliseText(QStringLiteral("Write their tracks as they were decoded?"));
    if (FWindow.Ask(TQuestion::AudioDecodeProblems, text, false) != TAnswer::Yes) {
      RefuseRun(QStringLiteral("Audio files do not decode whole: the audio CD is not written"));
      return false;
    }
    AddToLog(LK_WARNING, QStringLiteral("The tracks of the files named above are written as they were decoded"));
  }
  // The disc was measured by the files' own durations: what was decoded may be longer.
  if (FRequiredSize > checked && FRequiredSize > FDisc.BlankSize && !SettleAudioOverburn()) return false;
  if (FRequiredSize == 0) {
    RefuseRun(QStringLiteral("No audio track is left: the audio CD is not written"));
    return false;
  }
  FImageReady = true;
  return true;
}
