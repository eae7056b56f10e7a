// The project meets the image tree: an ISO image opened as a project, and the project
// laid into the tree that is written.
#include <QFileInfo>

#include "apps/manager/project/FenwixProject.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/PathText.h"
#include "image/tree/ImageTree.h"
#include "image/udf/UdfPrimitives.h"

namespace {

// A line field the tree's list reader would cut or trim.
bool AwkwardField(const QString& f) {
  return f.contains(QLatin1Char('\t')) || f.contains(QLatin1Char('|')) || f.contains(QLatin1Char('\n')) ||
         f.contains(QLatin1Char('\r')) || f != f.trimmed() || f.startsWith(QLatin1Char(';')) ||
         f.contains(QLatin1String("*.*"));
}

// The folder of a media path, created on the way as the tree's list scan does.
TDirEntry* ForceTreeFolder(TImageTree& tree, const QString& mediaPath) {
  TDirEntry* at = &tree.rootdir();
  for (const QString& part : mediaPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
    const int i = at->FindSubDirIndex(part);
    if (i >= 0) {
      at = at->Dir(i);
      continue;
    }
    TOn_Media_File_Time now;
    InitMediaTimesNow(now);
    at = at->AddDir(part, now, static_cast<std::uint16_t>(tree.CurrentDirIndex()));
  }
  return at;
}

QString TrimTrailingBlanks(QString s) {
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s;
}

}  // namespace

bool TFenwixProject::LoadISOImageFile(const QString& ISOFileName) {
  if (ExtractFileExtPart(ISOFileName).toUpper() != QLatin1String(".ISO")) return false;
  FISOImageInfos->OriginalISO().Clear();
  DoProgress(nullptr, Sc_FileScanStart);
  bool ok = FISOImageInfos->OriginalISO().ReadIso(ISOFileName);
  if (ok) ok = GetFsFromImageTree(FISOImageInfos->OriginalISO(), {Bs_FromISOImage});
  FUpToDate = ok;
  if (!ok) {
    FISOImageInfos->SetOriginalFile({});
    FISOImageInfos->ResetOriginalISO();
    FLastError = QStringLiteral("\"%1\" is not a readable ISO image").arg(ISOFileName);
    return false;
  }
  FISOImageInfos->SetOriginalFile(ISOFileName);
  FProjectMode = PROJECT_KIND_BURNISO;
  return true;
}

bool TFenwixProject::GetFsFromImageTree(TImageTree& aSrcTree, TBaseEntryStates aEntriesState) {
  QList<TFileEntry*> files;
  aSrcTree.rootdir().GetAllFiles(files, true);
  DoProgress(nullptr, Sc_FileScanStart);
  for (const TFileEntry* f : files) {
    TManagerFolderEntry* folder = FRootDir->ForceFolderPath(f->ParentDir()->MediaPath());
    if (!folder) continue;
    TManagerFileEntry* entry = folder->AddFile(f->JolietName(), nullptr, 0);
    if (!entry) continue;
    entry->SetState(aEntriesState);
    entry->SetOriginalPath(f->OriginalFilePath());
    entry->SetSize(f->Size());
    entry->SetCreationTime(UtcToLocal(f->UTCCreationTime()));
    entry->SetModificationTime(UtcToLocal(f->UTCModificationTime()));
  }
  DoProgress(nullptr, Sc_FileScanDone);
  // Identifiers come padded with blanks.
  const TVolumeParameters& ps = aSrcTree.PrecedentSessionVolume();
  const QString udf = TrimTrailingBlanks(ps.Udf.VolumeId), joliet = TrimTrailingBlanks(ps.Joliet.VolumeId);
  if (VolumeHasUdf(ps) && !udf.isEmpty())
    FProjectName = udf;
  else if (VolumeHasJoliet(ps) && !joliet.isEmpty())
    FProjectName = joliet;
  else if (VolumeHasIso(ps))
    FProjectName = TrimTrailingBlanks(ps.Iso.VolumeId);
  if (!files.isEmpty()) NotifyStructureChanged();
  return true;
}

void TFenwixProject::InitImagetree(TImageTree& t) const {
  const TFenwixSettings& s = FSettings;
  const std::uint8_t kind = FProjectMode;
  const bool cacheAll = s.We_CacheAllFiles();
  const bool video = KindInfo().Video;
  t.SetIsoLevel1(false);
  t.SetCacheStrategy(cacheAll || kind == PROJECT_KIND_CREATEISO ? cache_all : cache_cond);
  t.SetCacheNetworkFiles(cacheAll || s.We_CacheNetworkFiles());
  t.SetCacheRemovableMediaFiles(cacheAll || s.We_CacheRemovableMediaFiles());
  t.SetCacheSmallFiles(cacheAll || s.We_CacheSmallFiles());
  t.SetCacheFileBelowSize(s.We_SmallBelowSize());
  t.SetDestinationRoot({});
  t.SetCopyPsVolumeDescription(kind == PROJECT_KIND_BURNISO);
  t.IncludeHidden = s.Fs_IncludeHidden();
  t.IncludeSystem = s.Fs_IncludeSystem();
  t.IncludeIso = kind == PROJECT_KIND_VIDEODVD || s.Fs_IncludeIso();
  t.IncludeJoliet = s.Fs_IncludeJoliet() && !video;
  t.IncludeUdf = video || (kind == PROJECT_KIND_DATA && s.Fs_IncludeUdf());
  if (t.IncludeUdf) t.SetUDF_Rev(kind == PROJECT_KIND_VIDEOBLURAY ? UDF_250 : UDF_102);
  t.IncludeCGMSInUDF = t.IncludeUdf;
  // The ISO records carry copy management only when the user asks for it.
  t.IncludeCGMSInISO = t.IncludeIso && s.Fs_IncludeCGMS();
  t.IncludeIsoFileVersion = t.IncludeIso;
  t.SetDupeFilePolicy(FMultisessionInfos.FileUpdatePolicy);
}

bool TFenwixProject::PutFsToImageTree(TImageTree& Dst) {
  Dst.Clear();
  QList<TManagerFileEntry*> files;
  FRootDir->GetAllFiles(files, true);
  DoProgress(nullptr, Sc_FileScanStart);
  QStringList lines;
  QList<TManagerFileEntry*> direct;
  for (TManagerFileEntry* f : files) {
    // Names the list reader cannot carry go into the tree one by one.
    const bool iso = f->OriginalPath().startsWith(QLatin1String("iso<"), Qt::CaseInsensitive);
    const QString folder = f->Parent()->MediaPath();
    if (!iso && (AwkwardField(f->OriginalPath()) || AwkwardField(folder) || AwkwardField(f->TargetName())))
      direct << f;
    else
      lines << f->OriginalPath() + QLatin1Char('\t') + folder + QLatin1Char('\t') + f->TargetName();
    ++ScannedFiles;
    DoProgress(f, Sc_FileScanProgress);
  }
  if (!lines.isEmpty()) {
    Dst.SetSourceRoot(FRootDir->OriginalPath());
    Dst.SetDestinationRoot(FRootDir->OriginalPath());
    // Each line names its folder: the source's own folders play no part.
    Dst.ScanList(lines, false, true);
  }
  for (TManagerFileEntry* f : direct) {
    TFindData fd;
    if (!FindFirstFileLong(f->OriginalPath(), fd) || !QFileInfo(f->OriginalPath()).isFile()) continue;
    Dst.SetHasHDFiles(true);
    ForceTreeFolder(Dst, f->Parent()->MediaPath())->AddFile(f->OriginalPath(), f->TargetName(), fd);
  }
  DoProgress(nullptr, Sc_FileScanDone);
  return !lines.isEmpty() || !direct.isEmpty();
}

void TFenwixProject::RemoveImportedSessions() {
  bool removed = false;
  QList<TManagerFolderEntry*> folders;
  FRootDir->GetAllFolders(folders);
  // Deepest first, so that no folder is freed before its subfolders are looked at.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    if ((*it)->State().Has(Bs_FromPreviousSessions)) {
      (*it)->Parent()->Detach(*it);
      removed = true;
    }
  // Files of a previous session sit in folders made for them, which carry no state:
  // they are looked for at every depth.
  QList<TManagerFileEntry*> files;
  FRootDir->GetAllFiles(files, true);
  for (TManagerFileEntry* f : files)
    if (f->State().Has(Bs_FromPreviousSessions)) {
      f->Parent()->Detach(f);
      removed = true;
    }
  if (removed) NotifyStructureChanged();
}
