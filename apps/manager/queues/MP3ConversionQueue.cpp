#include "apps/manager/queues/MP3ConversionQueue.h"

#include <QDir>
#include <algorithm>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/queues/ManagerWorkQueues.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/settings/FenwixSettings.h"

TMP3ConversionQueue::TMP3ConversionQueue(TFenwixProject& Project, TManagerWorkQueues& Queues)
    : FProject(Project), FQueues(Queues) {}

TMP3ConversionQueue::~TMP3ConversionQueue() {
  if (FRunning) Cancel();
}

bool TMP3ConversionQueue::Start() {
  FFiles.clear();
  FProject.RootDir().GetAllFiles(FFiles, true);
  if (FFiles.isEmpty()) return false;
  if (FProject.MP3TargetBitrateKps() != FLastConversionBitrate) {
    CleanTemporaryFolder();
    FLastConversionBitrate = FProject.MP3TargetBitrateKps();
  }
  FQueues.ShellSizeQueue().PauseProcess();
  FLent = true;
  FLentProgress = FProject.OnBuildProgress;
  FProject.OnBuildProgress = [this](TManagerBaseEntry* entry, TGenericProgressOp op, double, bool&) {
    Progress(entry, op);
  };
  FRunning = true;
  int queued = 0;
  for (TManagerFileEntry* file : FFiles) {
    file->SetConversionProgress(0);
    queued += FQueues.ThreadedConvertToMP3(*file);
  }
  // A queue still ending a cancel took nothing: no end would ever be reported.
  if (queued == 0) {
    Finish();
    return false;
  }
  return true;
}

void TMP3ConversionQueue::Cancel() {
  if (!FRunning) return;
  // Nothing the cancelled queue still reports reaches a view that has gone.
  FRunning = false;
  FQueues.CancelEncoding();
  Finish();
}

void TMP3ConversionQueue::Finish() {
  FRunning = false;
  if (!FLent) return;
  FLent = false;
  FProject.OnBuildProgress = FLentProgress;
  FLentProgress = nullptr;
  FQueues.ShellSizeQueue().ContinueProcess();
}

bool TMP3ConversionQueue::AllConverted() const {
  return !FFiles.isEmpty() && std::all_of(FFiles.begin(), FFiles.end(), [](const TManagerFileEntry* f) {
    return f->MP3ConversionStatus() == Cs_Converted || f->MP3ConversionStatus() == Cs_AlreadyConverted;
  });
}

QString TMP3ConversionQueue::FailureText() const {
  QStringList failed;
  for (const TManagerFileEntry* f : FFiles)
    if (f->MP3ConversionStatus() != Cs_Converted && f->MP3ConversionStatus() != Cs_AlreadyConverted)
      failed << f->OriginalPath();
  if (failed.isEmpty()) return {};
  return LocaliseText("These files could not be converted to MP3, the write can't start:") + QStringLiteral("\n") +
         failed.join(QLatin1Char('\n'));
}

QString TMP3ConversionQueue::StatusText(const TManagerFileEntry& Entry) {
  const QString name = Entry.JolietName();
  switch (Entry.MP3ConversionStatus()) {
    case Cs_Converting:
      return QStringLiteral("%1 : %2 %3% %4")
          .arg(name, QStringLiteral("Converting, please wait..."),
               QString::number(Entry.ConversionProgress() * 100, 'f', 2), QStringLiteral("done"));
    case Cs_Waiting: return name + QStringLiteral(" : Waiting for his turn...");
    case Cs_Converted:
    case Cs_AlreadyConverted: return name + QStringLiteral(" : Ready!");
    case Cs_FailedToOpen: return name + QStringLiteral(" : Error while openning the file");
    case Cs_FailedToConvert: return name + QStringLiteral(" : Error while converting the file");
    case Cs_Canceled: return {};
  }
  return {};
}

void TMP3ConversionQueue::Progress(TManagerBaseEntry* Entry, TGenericProgressOp Operation) {
  if (!FRunning) return;
  switch (Operation) {
    case Sc_MP3EntryConversionProgress:
      if (auto* file = dynamic_cast<TManagerFileEntry*>(Entry); file && OnEntryProgress) OnEntryProgress(*file);
      break;
    case Sc_MP3EntryConversionDone:
      std::stable_sort(FFiles.begin(), FFiles.end(), [](const TManagerFileEntry* a, const TManagerFileEntry* b) {
        return a->MP3ConversionStatus() < b->MP3ConversionStatus();
      });
      if (OnSorted) OnSorted();
      break;
    case Sc_MP3ConversionDone:
      Finish();
      if (OnDone) OnDone();
      break;
    default: break;
  }
}

void TMP3ConversionQueue::CleanTemporaryFolder() {
  const QString folder = FProject.Settings().We_MP3TempFolder();
  // Only the folder's content goes: it may be a folder the user chose.
  QDir dir(folder);
  if (!dir.exists()) return;
  for (const QFileInfo& e : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
    if (e.isDir() && !e.isSymLink())
      QDir(e.absoluteFilePath()).removeRecursively();
    else
      QFile::remove(e.absoluteFilePath());
  }
}
