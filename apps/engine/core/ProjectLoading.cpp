// The run's first step: the hand-off list (or one folder) into the project and the
// image tree, the offer of DVD-Video, Blu-ray or audio CD, and the first size figure.

#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "apps/engine/core/EngineRun.h"
#include "apps/engine/core/ScanProgress.h"
#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/project/HandOffList.h"
#include "apps/manager/project/ManagerFileEntry.h"
#include "apps/manager/project/ManagerFolderEntry.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/PathText.h"
#include "image/tree/DirEntry.h"
#include "image/tree/FileEntry.h"
#include "image/tree/ImageTree.h"
#include "image/tree/SystemFileSystem.h"
#include "image/udf/UdfPrimitives.h"

namespace {

constexpr int64_t kCdBytesPerSecond = 176400;  // 75 sectors of 2352 bytes

// The list names the files that get written: another local user must not be able to
// put one in its place, so it has to be ours, in a folder only we (or root) can write.
bool ListIsPrivate(const QString& path, QString& why) {
  struct stat file {
  }, dir{};
  const QByteArray native = QFile::encodeName(path);
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  if (::stat(native.constData(), &file) != 0 || ::stat(folder.constData(), &dir) != 0) {
    why = QStringLiteral("it cannot be read");
    return false;
  }
  const uid_t me = ::geteuid();
  if (file.st_uid != me) {
    why = QStringLiteral("it belongs to another user");
    return false;
  }
  if ((dir.st_uid != me && dir.st_uid != 0) || (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = QStringLiteral("other users can write in its folder");
    return false;
  }
  return true;
}

QString LastPathElement(QString path) {
  while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
  return QFileInfo(path).fileName();
}

// The disc's root for a video structure: the parent of the folder that holds its
// marker file when that folder has the structure's name (VIDEO_TS, BDMV, BDAV), else
// the folder itself. Only the folder's own name counts, never a parent named alike.
QString StructureRoot(const QString& holder, std::initializer_list<const char*> names) {
  const QFileInfo folder(holder);
  for (const char* name : names)
    if (folder.fileName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return folder.absolutePath();
  return holder;
}

// An audio CD is offered for a whole number of minutes from 1 to this; 80 minutes
// 59 seconds still is.
constexpr int64_t kMostMinutesOffered = 80;
constexpr int64_t kMicrosecondsPerMinute = 60000000;

// The playing time in microseconds of what an audio CD project would take from the first
// scan's tree: the files with an audio or video extension that hold audio, as probe
// finds them (unreadable counts those it could not read). Up to threads files are
// probed at once, as most of a probe is the format's guess over the file's first bytes.
// No probe starts once the total reaches enough, as no file after that changes the
// answer, or once stopped says so.
int64_t AudioDurationOf(TFenwixProject& p, TImageTree& tree, const TMediaProbe& probe, int64_t enough, int threads,
                        const std::function<bool()>& stopped, int& unreadable) {
  QList<TFileEntry*> files;
  tree.rootdir().GetAllFiles(files, true);
  const TExtensionTypes audio = MakeExtensionTypes({2, 3});
  // The filter answers by what follows a path's last dot alone, so it is asked once per
  // such ending rather than once per file (its masks are matched one by one).
  QHash<QString, bool> audioByEnding;
  QStringList named;
  for (const TFileEntry* f : files) {
    const QString path = f->OriginalFilePath();
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString ending = dot < 0 ? QStringLiteral("/") : path.mid(dot);
    auto known = audioByEnding.constFind(ending);
    if (known == audioByEnding.cend()) known = audioByEnding.insert(ending, p.FileMatch(path, audio));
    if (*known) named << path;
  }
  std::atomic<int64_t> total{0};
  std::atomic<int> failed{0};
  std::atomic<qsizetype> next{0};
  const auto probeNext = [&] {
    while (total.load() < enough && !stopped()) {
      const qsizetype i = next.fetch_add(1);
      if (i >= named.size()) return;
      int64_t duration = 0;
      int streams = 0;
      bool read = false;
      try {
        read = probe(named.at(i), duration, streams);
      } catch (...) {
        // A file that cannot be probed counts for nothing, as in the project itself.
      }
      if (read)
        total += duration;
      else
        ++failed;
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (qsizetype i = 1; i < std::min<qsizetype>(threads, named.size()); ++i) helpers.emplace_back(probeNext);
    probeNext();
  }
  unreadable = failed.load();
  return total.load();
}

void AddEmptyRootFolder(TImageTree& tree, const QString& name) {
  if (tree.rootdir().FindSubDirIndex(name) >= 0) return;
  TOn_Media_File_Time now;
  InitMediaTimesNow(now);
  tree.rootdir().AddDir(name, now, static_cast<std::uint16_t>(tree.NextDirIndex()));
}

QString SourceFolderOf(const TFileEntry& file) { return QFileInfo(file.OriginalFilePath()).absolutePath(); }

// The first file of each name (case ignored), in the order FindAnyFileEntry searches
// (depth first, a folder's files before its subfolders), from one walk over the tree:
// a large tree is not walked once for every marker name.
template <std::size_t N>
std::array<const TFileEntry*, N> FirstFilesNamed(TImageTree& tree, const std::array<QLatin1String, N>& names) {
  QList<TFileEntry*> files;
  tree.rootdir().GetAllFiles(files, true);
  std::array<const TFileEntry*, N> found{};
  std::size_t left = N;
  for (const TFileEntry* f : files) {
    const QString name = f->JolietName();
    for (std::size_t i = 0; i < N; ++i)
      if (!found[i] && name.compare(names[i], Qt::CaseInsensitive) == 0) {
        found[i] = f;
        --left;
      }
    if (left == 0) break;
  }
  return found;
}

// What the sources hold that a disc kind is offered for, found on the scan's thread:
// the video markers, else (with offerProbe) the audio an audio CD would take.
TSourceContent FindSourceContent(TFenwixProject& p, TImageTree& tree, const TMediaProbe& offerProbe, int threads,
                                 const std::function<bool()>& stopped) {
  TSourceContent content;
  if (p.ProjectMode() != PROJECT_KIND_ASK) return content;
  // The DVD-Video marker, then the Blu-ray ones in this order of preference.
  content.Markers = FirstFilesNamed(
      tree, std::array{QLatin1String("VIDEO_TS.IFO"), QLatin1String("index.bdmv"), QLatin1String("index.bdav"),
                       QLatin1String("info.bdav"), QLatin1String("index.bdm")});
  if (!offerProbe || std::any_of(content.Markers.begin(), content.Markers.end(), [](auto* f) { return f; }))
    return content;
  content.AudioMicroseconds = AudioDurationOf(p, tree, offerProbe, (kMostMinutesOffered + 1) * kMicrosecondsPerMinute,
                                              threads, stopped, content.UnreadableMedia);
  return content;
}

// Why an entry stays off the disc, worded as the project's own scan words it.
const char* SkipReason(TSCAN_PROBLEM_KIND kind, bool includeSystem) {
  switch (kind) {
    case SPK_DANGLING_LINK: return "Link to a missing file";
    case SPK_SPECIAL_FILE:
      return includeSystem ? "Pipe, socket or device: no disc can hold it" : "System file skipped regarding settings";
    case SPK_UNREADABLE_DIR: return "Folder cannot be read";
    case SPK_FOLDER_LINK: return "Link to a folder not followed";
    case SPK_HIDDEN_FILE: return "Hidden file skipped regarding settings";
    case SPK_SYSTEM_FILES: return kSystemFilesSkipped;
    case SPK_UNREADABLE_ENTRY: break;
  }
  return "File cannot be read";
}

// The chosen folder scanned once, straight into the tree, as the folder itself at the
// root: with the project's rules (links to folders not followed, hidden files as the
// settings say) and each entry left out named in the project's SkippedFiles, a file by
// its name and a folder by its path. False when the folder's name could not stand as
// one folder of the tree; nothing is scanned then.
bool ScanFolderOnce(TImageTree& tree, TFenwixProject& p, const QString& folder) {
  const QString name = LastPathElement(folder);
  TFindData fd;
  if (!IsPlainEntryName(name) || !FindDataOfNativePath(QFile::encodeName(folder), name, fd)) return false;
  tree.Clear();
  tree.IncludeHidden = p.IncludeHidden();
  tree.IncludeSystem = p.IncludeSystem();
  tree.OnScanProblem = [&p](QObject*, TSCAN_PROBLEM_KIND kind, const QString& path) {
    const bool folderWide = kind == SPK_UNREADABLE_DIR || kind == SPK_FOLDER_LINK || kind == SPK_SYSTEM_FILES;
    p.SkippedFiles << QStringLiteral("%1 (%2)").arg(
        folderWide ? path : ExtractFileNamePart(path),
        LocaliseText(QString::fromLatin1(SkipReason(kind, p.IncludeSystem()))));
  };
  const auto restore = qScopeGuard([&tree] { tree.OnScanProblem = nullptr; });
  // The folder keeps its own dates.
  tree.rootdir().AddDir(fd);
  tree.SetSourceRoot(folder);
  tree.SetDestinationRoot(name);
  tree.ScanSingle();
  return true;
}

}  // namespace

void TEngineRun::LoadProject() {
  FProject->SetProjectMode(PROJECT_KIND_ASK);
  FInputFilelistName = FCmdLine.GetSwitchParam(QStringLiteral("manager_fl"));
  const bool handOff = QFileInfo(FInputFilelistName).isFile();
  const QString namedList = FInputFilelistName;
  if (!handOff) FInputFilelistName = FCmdLine.GetSwitchParam(QStringLiteral("fl"));
  // A list that was named but is not there is said as such, not as no list at all.
  for (const QString& list : {namedList, FInputFilelistName})
    if (!list.isEmpty() && !QFileInfo(list).isFile())
      AddToLog(LK_WARNING, QStringLiteral("The file list \"%1\" does not exist").arg(list));
  if (!FInputFilelistName.isEmpty() && QFileInfo(FInputFilelistName).isFile()) {
    QString why;
    if (ListIsPrivate(FInputFilelistName, why)) {
      // A hand-off list is written by the Manager for this one run: it goes once read,
      // so lists do not pile up. Only a list the Manager made is removed; a document or
      // saved project named with "manager_fl" or "fl" is the user's own and stays.
      StartScan(
          [p = FProject.get(), tree = UdfImage.get(), list = FInputFilelistName] {
            if (!p->LoadFromFile(list)) return false;
            p->PutFsToImageTree(*tree);
            return true;
          },
          FInputFilelistName, handOff && IsHandOffListPath(FInputFilelistName));
      return;
    }
    AddToLog(LK_ERROR, QStringLiteral("File list \"%1\" refused: %2").arg(FInputFilelistName, why));
  }
  LoadChosenFolder();
}

void TEngineRun::LoadChosenFolder() {
  AddToLog(LK_INFO, QStringLiteral("No filelist passed, switching to folder selection"));
  QString folder;
  if (!FWindow.AskFolder(folder) || !QFileInfo(folder).isDir()) {
    AddToLog(LK_WARNING, QStringLiteral("Folder selection canceled by user. Burn can't start"));
    ProjectLoaded(false);
    return;
  }
  FInputFilelistName = folder;
  FProject->Clear();
  FProject->SetProjectMode(PROJECT_KIND_ASK);
  // One scan: the tree is what gets written, and nobody looks at a project here.
  StartScan(
      [p = FProject.get(), tree = UdfImage.get(), folder] {
        if (!ScanFolderOnce(*tree, *p, folder)) {
          p->RootDir().AddEntry(folder, {});
          p->PutFsToImageTree(*tree);
        }
        return true;
      },
      QString(), false);
}

void TEngineRun::StartScan(std::function<bool()> Scan, const QString& List, bool RemoveList) {
  FScanProgress = std::make_unique<TScanProgress>(FDisplay);
  if (!FScan) FScan = std::make_unique<TSourceScan>(FPoster);
  // The hooks run on the scan's thread, which alone touches the tree and the project
  // until the scan has ended.
  int64_t treeFiles = 0, treeFolders = 0;
  UdfImage->OnBuildProgress = [this, treeFiles, treeFolders](QObject*, int, TBUILD_IMAGE_OP op) mutable {
    if (op == BIO_FILE_ADDED)
      ++treeFiles;
    else if (op == BIO_FOLDER_ENTERED)
      ++treeFolders;
    else
      return;
    if (!FScanProgress->Step(*FScan, treeFiles, treeFolders)) UdfImage->Abort_Query = true;
  };
  FProject->OnBuildProgress = [this](TManagerBaseEntry*, TGenericProgressOp op, double, bool& abort) {
    if (op == Sc_FileScanProgress && !FScanProgress->Step(*FScan, FProject->ScannedFiles, FProject->ScannedFolders))
      abort = true;
  };
  // An audio CD goes to a disc, never into an image file: with the image file chosen
  // already, no file is opened for an offer that cannot be taken. A file named as media
  // that is not (most often data) is no news worth a line per file; the count says how
  // many. The libraries load outside the mute, so that a failure to load them is logged.
  TMediaProbe offerProbe;
  if (FAudioDurationProbe && !FWindow.ImageFileChosen())
    offerProbe = [probe = FAudioDurationProbe](const QString& path, int64_t& duration, int& streams) {
      if (!MediaReady()) return false;
      const TLogMute mute;
      return probe(path, duration, streams);
    };
  FScan->Start(
      [Scan = std::move(Scan), p = FProject.get(), tree = UdfImage.get(), offerProbe = std::move(offerProbe),
       threads = FProbeThreads, progress = FScanProgress.get()](TSourceScan& scan) {
        TScanResult result;
        try {
          result.Scanned = Scan();
          progress->Flush(scan);
          // The offer's probes run here too, so that the window stays live and Cancel
          // reaches them; a stop among them is the scan's.
          if (result.Scanned && !tree->Abort_Query && !p->Abort_Query) {
            result.Content = FindSourceContent(*p, *tree, offerProbe, threads, [&scan] { return scan.Stopping(); });
            if (scan.Stopping()) tree->Abort_Query = true;
          }
        } catch (const std::exception& e) {
          result.Failure = QString::fromUtf8(e.what());
        }
        return result;
      },
      [this](int64_t files, int64_t folders) { FScanProgress->Show(files, folders); },
      [this, List, RemoveList](const TScanResult& result) { ScanEnded(result, List, RemoveList); });
}

void TEngineRun::ScanEnded(const TScanResult& Result, const QString& List, bool RemoveList) {
  UdfImage->OnBuildProgress = nullptr;
  FProject->OnBuildProgress = nullptr;
  FScanProgress.reset();
  bool loaded = false;
  try {
    if (!Result.Failure.isEmpty()) {
      AddToLog(LK_CRITICAL, Result.Failure);
    } else if (ScanCancelled()) {
      // A scan stopped part way holds part of the sources: they are never written.
    } else if (!List.isEmpty() && !Result.Scanned) {
      AddToLog(LK_ERROR, QStringLiteral("File list \"%1\" could not be read: %2").arg(List, FProject->LastError()));
      LoadChosenFolder();
      return;
    } else {
      if (RemoveList) QFile::remove(List);
      if (List.isEmpty()) FProject->SetProjectName(LastPathElement(FInputFilelistName));
      loaded = TakeScannedSources(Result.Content) && !ScanCancelled();
    }
  } catch (const std::exception& e) {
    AddToLog(LK_CRITICAL, QString::fromUtf8(e.what()));
  }
  ProjectLoaded(loaded);
}

bool TEngineRun::ScanCancelled() {
  if (!FCancelled || !(UdfImage->Abort_Query || FProject->Abort_Query)) return false;
  AddToLog(LK_CRITICAL, QStringLiteral("Process cancelled"));
  FWindow.CloseWindow();
  return true;
}

bool TEngineRun::TakeScannedSources(const TSourceContent& Content) {
  LogSkippedFiles();
  DetectContent(Content);
  // A scan stopped part way holds part of the folder: it is never written.
  if (CancelRequested() || !CheckAudioSources()) return false;
  FProject->InitImagetree(*UdfImage);
  if (UdfImage->UDF_Rev() == UDF_250)
    AddToLog(LK_IMPORTANT, QStringLiteral("Blu-Ray Video: mandatory filesystem (UDF 2.50) is selected"));
  switch (FProject->ProjectMode()) {
    case PROJECT_KIND_AUDIOCD:
      FRequiredSize = qRound64(double(FProject->RootDir().AudioDuration()) / 1e6 * kCdBytesPerSecond);
      break;
    case PROJECT_KIND_BURNISO: FRequiredSize = QFileInfo(FProject->ISOImageInfos().OriginalFile()).size(); break;
    default: FRequiredSize = UdfImage->ScannedFilestotalSize();
  }
  return true;
}

void TEngineRun::LogSkippedFiles() {
  for (const QString& skipped : FProject->SkippedFiles)
    AddToLog(LK_WARNING, QStringLiteral("Files not added: %1").arg(skipped));
}

void TEngineRun::DetectContent(const TSourceContent& Content) {
  TFenwixProject& p = *FProject;
  if (p.ProjectMode() != PROJECT_KIND_ASK) return;
  p.SetProjectMode(PROJECT_KIND_DATA);
  auto cancel = [this] {
    FCancelled = true;
    FWindow.CloseWindow();
  };
  const auto& markers = Content.Markers;
  if (const TFileEntry* ifo = markers[0]) {
    const TAnswer a = FWindow.Ask(
        TQuestion::VideoDvd, LocaliseText(QStringLiteral("The selected folder contains a DVD Video backup")), true);
    if (a == TAnswer::Cancel) return cancel();
    if (a == TAnswer::Yes) {
      const QString folder = SourceFolderOf(*ifo);
      UdfImage->Clear();
      p.SetProjectMode(PROJECT_KIND_VIDEODVD);
      UdfImage->SetSourceRoot(folder);
      UdfImage->SetDestinationRoot(QStringLiteral("VIDEO_TS"));
      UdfImage->ScanSingle();
      AddEmptyRootFolder(*UdfImage, QStringLiteral("AUDIO_TS"));
      p.SetProjectName(LastPathElement(StructureRoot(folder, {"VIDEO_TS"})));
      AddToLog(LK_INFO, QStringLiteral("Switching to DVD Video creation mode"));
      p.MultisessionInfos().MultisessionDiscPolicy = MDP_EjectDisc;
    }
    return;
  }
  const auto bd = std::find_if(markers.begin() + 1, markers.end(), [](const TFileEntry* f) { return f; });
  if (bd != markers.end()) {
    const TAnswer a = FWindow.Ask(
        TQuestion::BluRay, LocaliseText(QStringLiteral("The selected folder contains a Blu-Ray Video backup")), true);
    if (a == TAnswer::Cancel) return cancel();
    if (a == TAnswer::Yes) {
      const QString folder = StructureRoot(SourceFolderOf(**bd), {"BDMV", "BDAV"});
      UdfImage->Clear();
      p.SetProjectMode(PROJECT_KIND_VIDEOBLURAY);
      UdfImage->SetSourceRoot(folder);
      UdfImage->SetDestinationRoot(QStringLiteral("\\"));
      UdfImage->ScanSingle();
      p.SetProjectName(LastPathElement(folder));
      AddToLog(LK_INFO, QStringLiteral("Switching to Blu-Ray Video creation mode"));
      p.MultisessionInfos().MultisessionDiscPolicy = MDP_EjectDisc;
    }
    return;
  }
  OfferAudioCd(Content);
}

void TEngineRun::OfferAudioCd(const TSourceContent& Content) {
  TFenwixProject& p = *FProject;
  if (Content.UnreadableMedia > 0)
    AddToLog(
        LK_INFO,
        QStringLiteral("%1 files named as audio or video hold no audio that can be read").arg(Content.UnreadableMedia));
  const int64_t minutes = Content.AudioMicroseconds / kMicrosecondsPerMinute;
  if (minutes == 0 || minutes > kMostMinutesOffered) return;  // a data disc: the first scan stands
  const TAnswer a = FWindow.Ask(
      TQuestion::AudioCd,
      LocaliseText(QStringLiteral("The selected folder(s) contains some audio files that fit in an audio CD. ")), true);
  if (a == TAnswer::Cancel) {
    FCancelled = true;
    FWindow.CloseWindow();
    return;
  }
  if (a != TAnswer::Yes) return;
  AddToLog(LK_INFO, QStringLiteral("Switching to Audio CD creation mode."));
  // Only now the list as an audio project: its audio files, in order, at the root.
  const QString name = p.ProjectName();
  p.Clear();
  p.SetProjectMode(PROJECT_KIND_AUDIOCD);
  if ((!QFileInfo(FInputFilelistName).isFile() || !p.LoadFromFile(FInputFilelistName)) &&
      QFileInfo(FInputFilelistName).isDir())
    p.RootDir().AddEntry(FInputFilelistName, {});
  p.SetProjectMode(PROJECT_KIND_AUDIOCD);
  if (p.ProjectName().isEmpty()) p.SetProjectName(name);
  p.PutFsToImageTree(*UdfImage);
  // The audio scan is a new one: what it left out is named too.
  LogSkippedFiles();
}
