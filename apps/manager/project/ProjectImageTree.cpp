// The project meets the image tree: an ISO image opened as a project, and the project
// laid into the tree that is written.
#include <QFile>
#include <unordered_set>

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

// A folder whose name would be cut in two where a media path is split at "\".
bool SplitByMediaPath(const TManagerFolderEntry* folder) {
  for (; folder && folder->Parent(); folder = folder->Parent())
    if (folder->TargetName().contains(QLatin1Char('\\'))) return true;
  return false;
}

// A project folder as a folder of the tree.
TDirEntry* NewTreeFolder(TDirEntry& parent, const TManagerFolderEntry& folder) {
  TFindData fd;
  folder.FillShellData(fd);
  fd.fileName = folder.TargetName();
  return parent.AddDir(fd);
}

// The tree folder of a project folder, found or created by the folder's own names, so
// that a name holding "\" stays one folder.
TDirEntry* ForceTreeFolder(TImageTree& tree, const TManagerFolderEntry& folder) {
  if (!folder.Parent()) return &tree.rootdir();
  TDirEntry* parent = ForceTreeFolder(tree, *folder.Parent());
  const int i = parent->FindSubDirIndex(folder.TargetName());
  return i >= 0 ? parent->Dir(i) : NewTreeFolder(*parent, folder);
}

using TFolderSet = std::unordered_set<const TManagerFolderEntry*>;

// The folders with a file somewhere below them: the lines and the files put in one by
// one made those.
TFolderSet FoldersWithFiles(const QList<TManagerFileEntry*>& files) {
  TFolderSet with;
  for (const TManagerFileEntry* f : files)
    for (const TManagerFolderEntry* d = f->Parent(); d && with.insert(d).second;) d = d->Parent();
  return with;
}

// The folders without files below them: nothing made them yet, so each is made under
// its parent without a search. dir: the folder's tree folder once known; fresh: made
// here, so that none of its subfolders exists yet.
void AddFileLessFolders(TImageTree& tree, const TFolderSet& withFiles, const TManagerFolderEntry& folder,
                        TDirEntry* dir, bool fresh) {
  for (int i = 0; i < folder.FolderCount(false); ++i) {
    const TManagerFolderEntry& sub = *folder.Folder(i);
    // The previous session's folders come with that session.
    if (sub.State().Has(Bs_FromPreviousSessions)) continue;
    if (!fresh && withFiles.count(&sub)) {
      AddFileLessFolders(tree, withFiles, sub, nullptr, false);
      continue;
    }
    if (!dir) dir = ForceTreeFolder(tree, folder);
    AddFileLessFolders(tree, withFiles, sub, NewTreeFolder(*dir, sub), true);
  }
}

// A folder's media path, and whether the list reader could carry it, worked out once for
// a run of files of the same folder: files come folder by folder.
class TFolderLineField {
 public:
  const QString& Path(const TManagerFolderEntry* folder) {
    Settle(folder);
    return FPath;
  }
  bool Awkward(const TManagerFolderEntry* folder) {
    Settle(folder);
    return FAwkward;
  }

 private:
  void Settle(const TManagerFolderEntry* folder) {
    if (folder == FFolder) return;
    FFolder = folder;
    FPath = folder->MediaPath();
    FAwkward = AwkwardField(FPath) || SplitByMediaPath(folder);
  }
  const TManagerFolderEntry* FFolder = nullptr;
  QString FPath;
  bool FAwkward = false;
};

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
  SetProjectMode(PROJECT_KIND_BURNISO);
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

ECacheStrategy TFenwixProject::ImageCacheStrategy() const {
  if (FProjectMode == PROJECT_KIND_CREATEISO) return cache_none;
  return FSettings.We_CacheAllFiles() ? cache_all : cache_cond;
}

void TFenwixProject::InitImagetree(TImageTree& t) const {
  const TFenwixSettings& s = FSettings;
  const std::uint8_t kind = FProjectMode;
  const bool cacheAll = s.We_CacheAllFiles();
  const bool video = KindInfo().Video;
  t.SetIsoLevel1(false);
  t.SetCacheStrategy(ImageCacheStrategy());
  t.SetCacheNetworkFiles(cacheAll || s.We_CacheNetworkFiles());
  t.SetCacheRemovableMediaFiles(cacheAll || s.We_CacheRemovableMediaFiles());
  t.SetCacheSmallFiles(cacheAll || s.We_CacheSmallFiles());
  // The setting counts kilobytes; the tree compares bytes.
  t.SetCacheFileBelowSize(s.We_SmallBelowSize() * 1024);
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
  // The lines are made as the tree reads them: held whole, they would double the memory
  // a large project takes.
  QList<TManagerFileEntry*> listed, direct;
  TFolderLineField checked;
  for (TManagerFileEntry* f : files) {
    // Names the list reader cannot carry go into the tree one by one.
    const bool iso = f->OriginalPath().startsWith(QLatin1String("iso<"), Qt::CaseInsensitive);
    if (!iso && (AwkwardField(f->OriginalPath()) || checked.Awkward(f->Parent()) || AwkwardField(f->TargetName()) ||
                 f->TargetName().contains(QLatin1Char('\\')) || !f->NativeSourcePath().isEmpty()))
      direct << f;
    else
      listed << f;
    ++ScannedFiles;
    DoProgress(f, Sc_FileScanProgress);
  }
  if (!listed.isEmpty()) {
    Dst.SetSourceRoot(FRootDir->OriginalPath());
    Dst.SetDestinationRoot(FRootDir->OriginalPath());
    TFolderLineField folders;
    const auto line = [&listed, &folders](qsizetype i) {
      const TManagerFileEntry& f = *listed[i];
      return f.OriginalPath() + QLatin1Char('\t') + folders.Path(f.Parent()) + QLatin1Char('\t') + f.TargetName();
    };
    // Each line names its folder: the source's own folders play no part.
    Dst.ScanList(listed.size(), line, false, true);
  }
  for (TManagerFileEntry* f : direct) {
    const QByteArray native =
        f->NativeSourcePath().isEmpty() ? QFile::encodeName(f->OriginalPath()) : f->NativeSourcePath();
    TFindData fd;
    if (!FindDataOfNativePath(native, f->TargetName(), fd) || (fd.attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    Dst.SetHasHDFiles(true);
    TFileEntry* added = ForceTreeFolder(Dst, *f->Parent())->AddFile(f->OriginalPath(), f->TargetName(), fd);
    if (!f->NativeSourcePath().isEmpty()) added->SetNativeSourcePath(native);
  }
  AddFileLessFolders(Dst, FoldersWithFiles(files), *FRootDir, nullptr, false);
  DoProgress(nullptr, Sc_FileScanDone);
  return !listed.isEmpty() || !direct.isEmpty() || FRootDir->FolderCount(false) > 0;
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
