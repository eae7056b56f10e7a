#include "apps/manager/project/ManagerFolderEntry.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <filesystem>
#include <optional>

#include "apps/manager/project/FenwixProject.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/system/PathText.h"
#include "image/read/SourceListLine.h"

namespace {

QString ChildPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

template <typename List, typename Entry>
std::unique_ptr<TManagerBaseEntry> TakeFrom(List& list, const Entry* entry) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.get() == entry; });
  if (it == list.end()) return nullptr;
  std::unique_ptr<TManagerBaseEntry> taken = std::move(*it);
  list.erase(it);
  return taken;
}

}  // namespace

TManagerFolderEntry::TManagerFolderEntry(TManagerFolderEntry* aParent, TFenwixProject* aProject)
    : TManagerBaseEntry(aParent, aProject, true) {}

TManagerFolderEntry::~TManagerFolderEntry() = default;

QString TManagerFolderEntry::MediaPath() const {
  if (!Parent()) return {};
  return Parent()->MediaPath() + TargetName() + QLatin1Char('\\');
}

int TManagerFolderEntry::FileCount(bool Recurse) const {
  int n = static_cast<int>(FFileList.size());
  if (Recurse)
    for (const auto& d : FDirList) n += d->FileCount(true);
  return n;
}

int TManagerFolderEntry::FolderCount(bool Recurse) const {
  int n = static_cast<int>(FDirList.size());
  if (Recurse)
    for (const auto& d : FDirList) n += d->FolderCount(true);
  return n;
}

void TManagerFolderEntry::Skip(const QString& name, const char* reason) const {
  Project()->SkippedFiles << QStringLiteral("%1 (%2)").arg(name, LocaliseText(QString::fromLatin1(reason)));
}

TManagerFolderEntry* TManagerFolderEntry::NewFolder(const QString& Name) {
  auto folder = std::make_unique<TManagerFolderEntry>(this, nullptr);
  folder->SetJolietName(Name);
  folder->SetOriginalPath(Name);
  folder->SetCreationTime(Now());
  folder->SetModificationTime(folder->CreationTime());
  FDirList.push_back(std::move(folder));
  return FDirList.back().get();
}

TManagerBaseEntry* TManagerFolderEntry::AddEntry(const QString& EntryName, TBaseEntryStates EntryState,
                                                 const QString& aTargetName) {
  TManagerBaseEntry* added = nullptr;
  // The system would read a name only up to a NUL, and so open another file.
  if (EntryName.contains(QChar(0))) {
    Project()->SkippedFiles << QStringLiteral("\"%1\" is no longer available").arg(EntryName);
    return nullptr;
  }
  if (const auto iso = SplitIsoSource(EntryName)) {
    if (!FileExistsLong(iso->Image.trimmed())) {
      Project()->SkippedFiles << QStringLiteral("\"%1\" is no longer available").arg(EntryName);
      return nullptr;
    }
    added = AddFile(ExtractFileNamePart(iso->Inner.trimmed()), nullptr, 0, aTargetName);
    if (added) added->SetOriginalPath(EntryName);
  } else {
    TFindData fd;
    if (!FindFirstFileLong(EntryName, fd)) {
      Project()->SkippedFiles << QStringLiteral("\"%1\" is no longer available").arg(EntryName);
      return nullptr;
    }
    if (fd.attributes & FILE_ATTRIBUTE_DIRECTORY)
      added = AddFolder(EntryName, fd);
    else
      added = AddFile(EntryName, &fd, fd.size, aTargetName);
  }
  if (added) added->SetState(EntryState);
  return added;
}

bool TManagerFolderEntry::IsSystemFile(const QString& path) const {
  // Sockets, pipes and devices: nothing a disc can hold.
  std::error_code ec;
  const auto type = std::filesystem::status(QFile::encodeName(path).toStdString(), ec).type();
  return !ec && type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory;
}

bool TManagerFolderEntry::ProbeMediaFile(const QString& path, std::int64_t& duration, int& streams) const {
  duration = 0;
  streams = 0;
  TFenwixProject& p = *Project();
  if (!p.KindInfo().Audio) return true;
  if (!p.FileMatch(path, MakeExtensionTypes({2, 3}))) return false;
  if (!p.MediaProbe) return true;
  try {
    return p.MediaProbe(path, duration, streams);
  } catch (...) {
    return false;
  }
}

TManagerFileEntry* TManagerFolderEntry::AddFile(const QString& aFileName, const TFindData* aData,
                                                std::int64_t aFileSize, const QString& aTargetName) {
  TFenwixProject& p = *Project();
  const QString name = aData ? aData->fileName : aFileName;
  std::int64_t duration = 0;
  int streams = 0;
  if (aData) {
    if ((aData->attributes & FILE_ATTRIBUTE_HIDDEN) && !p.IncludeHidden()) {
      Skip(name, "Hidden file skipped regarding settings");
      return nullptr;
    }
    if (IsSystemFile(aFileName) && !p.IncludeSystem()) {
      Skip(name, "System file skipped regarding settings");
      return nullptr;
    }
    if (!p.FileMatch(name, p.ExtensionTypes())) {
      Skip(name, "File incompatible with current project");
      return nullptr;
    }
    if (!ProbeMediaFile(aFileName, duration, streams)) {
      Skip(name, "Error while opening audio/video file");
      return nullptr;
    }
  }
  QString settled;
  const QString wanted = aTargetName.isEmpty() ? name : aTargetName;
  std::optional<TFindData> named;
  if (aData) {
    named = *aData;
    named->fileName = wanted;
  }
  if (!ResolveDuplicate(wanted, settled, named ? &*named : nullptr, true)) return nullptr;
  ++p.ScannedFiles;
  auto file = std::make_unique<TManagerFileEntry>(this, nullptr);
  if (aData) {
    file->SetJolietName(aData->fileName);
    file->SetSize(aFileSize);
    file->SetCreationTime(FindDataLocalTime(aData->creationTime));
    file->SetModificationTime(FindDataLocalTime(aData->lastWriteTime));
    file->SetOriginalPath(aFileName);
    file->SetDuration(duration);
    file->SetAudioStreamCount(streams);
    if (streams == 1) file->SetAudioStreamIndex(0);
  } else {
    if (!p.DoProgress(nullptr, Sc_FileScanProgress)) return nullptr;
    file->SetJolietName(aFileName);
    file->SetCreationTime(Now());
    file->SetModificationTime(file->CreationTime());
    file->SetOriginalPath(OriginalPath() + QLatin1Char('\\') + aFileName);
  }
  if (settled != file->JolietName()) file->SetStoredTargetName(settled);
  FFileList.push_back(std::move(file));
  return FFileList.back().get();
}

TManagerFolderEntry* TManagerFolderEntry::CreateFromShell(const QString& aOriginalPath, const TFindData& Data) {
  auto folder = std::make_unique<TManagerFolderEntry>(this, nullptr);
  folder->SetJolietName(Data.fileName);
  folder->SetOriginalPath(aOriginalPath);
  folder->SetCreationTime(FindDataLocalTime(Data.creationTime));
  folder->SetModificationTime(FindDataLocalTime(Data.lastWriteTime));
  folder->SetState(State());
  FDirList.push_back(std::move(folder));
  TManagerFolderEntry* added = FDirList.back().get();
  added->ScanFolder(aOriginalPath);
  return added;
}

TManagerFolderEntry* TManagerFolderEntry::AddFolder(const QString& FolderName, const TFindData& Data) {
  TFenwixProject& p = *Project();
  QString settled;
  if (!ResolveDuplicate(Data.fileName, settled, &Data, false)) return nullptr;
  ++p.ScannedFolders;
  if (!p.DoProgress(this, Sc_FileScanProgress)) return nullptr;
  TManagerFolderEntry* folder = FindFolder(settled, true, false);
  if (folder) {
    folder->ScanFolder(FolderName);
  } else {
    folder = CreateFromShell(FolderName, Data);
  }
  if (p.ProjectMode() == PROJECT_KIND_AUDIOCD) {
    // Its files went to the root.
    Detach(folder);
    return nullptr;
  }
  if (settled != folder->JolietName()) folder->SetStoredTargetName(ExtractFileNamePart(settled));
  return folder;
}

void TManagerFolderEntry::ScanFolder(const QString& diskPath) {
  TFenwixProject& p = *Project();
  const QStringList names =
      QDir(diskPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  TManagerFolderEntry& fileTarget = p.ProjectMode() == PROJECT_KIND_AUDIOCD ? p.RootDir() : *this;
  for (const QString& name : names) {
    if (p.Abort_Query) return;
    const QString path = ChildPath(diskPath, name);
    TFindData fd;
    if (!FindFirstFileLong(path, fd)) continue;
    if (fd.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A link to a folder could lead back up the tree: it is not followed.
      if (fd.attributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      // Counted before its own scan, so that a stop asked for during a deep scan is seen.
      ++p.ScannedFolders;
      if (!p.DoProgress(this, Sc_FileScanProgress)) return;
      CreateFromShell(path, fd);
    } else {
      fileTarget.AddFile(path, &fd, fd.size);
    }
  }
}

std::unique_ptr<TManagerBaseEntry> TManagerFolderEntry::Detach(TManagerBaseEntry* Entry) {
  if (!Entry) return nullptr;
  if (Entry->IsFolder()) return TakeFrom(FDirList, Entry);
  return TakeFrom(FFileList, Entry);
}

void TManagerFolderEntry::Adopt(std::unique_ptr<TManagerBaseEntry> Entry) {
  Entry->FParent = this;
  if (Entry->IsFolder())
    FDirList.emplace_back(static_cast<TManagerFolderEntry*>(Entry.release()));
  else
    FFileList.emplace_back(static_cast<TManagerFileEntry*>(Entry.release()));
}

std::unique_ptr<TManagerBaseEntry> TManagerFolderEntry::RemoveEntry(TManagerBaseEntry* Entry) {
  if (!Entry || !Entry->Parent() || Entry->State().Has(BS_ReadOnly) || Entry->State().Has(Bs_FromPreviousSessions))
    return nullptr;
  return Entry->Parent()->Detach(Entry);
}

void TManagerFolderEntry::ClearChildren() {
  FFileList.clear();
  FDirList.clear();
}

int TManagerFolderEntry::GetAllFiles(QList<TManagerFileEntry*>& List, bool Recurse) const {
  const qsizetype before = List.size();
  for (const auto& f : FFileList) List << f.get();
  if (Recurse)
    for (const auto& d : FDirList) d->GetAllFiles(List, true);
  return static_cast<int>(List.size() - before);
}

void TManagerFolderEntry::GetAllFolders(QList<TManagerFolderEntry*>& List) const {
  for (const auto& d : FDirList) {
    List << d.get();
    d->GetAllFolders(List);
  }
}

std::int64_t TManagerFolderEntry::TotalSize(bool Recurse, bool OnlyImported) const {
  std::int64_t total = 0;
  for (const auto& f : FFileList)
    if (!OnlyImported || f->State().Has(Bs_FromPreviousSessions)) total += f->Size();
  if (Recurse)
    for (const auto& d : FDirList) total += d->TotalSize(true, OnlyImported);
  return total;
}

std::int64_t TManagerFolderEntry::AudioDuration() const {
  std::int64_t total = 0;
  for (const auto& f : FFileList) total += f->Duration();
  for (const auto& d : FDirList) total += d->AudioDuration();
  return total;
}

std::int64_t TManagerFolderEntry::MP3ConvertedSize() const {
  std::int64_t total = 0;
  for (const auto& f : FFileList) total += f->MP3ConvertedSize();
  for (const auto& d : FDirList) total += d->MP3ConvertedSize();
  return total;
}

TManagerFileEntry* TManagerFolderEntry::FindFile(const QString& Name, bool ByTargetName, bool Recurse) const {
  const QString wanted = ByTargetName ? ExtractFileNamePart(Name) : Name;
  for (const auto& f : FFileList) {
    const QString& have = ByTargetName ? f->TargetName() : f->OriginalPath();
    if (have.compare(wanted, Qt::CaseInsensitive) == 0) return f.get();
  }
  if (Recurse)
    for (const auto& d : FDirList)
      if (TManagerFileEntry* f = d->FindFile(Name, ByTargetName, true)) return f;
  return nullptr;
}

TManagerFolderEntry* TManagerFolderEntry::FindFolder(const QString& Name, bool ByTargetName, bool Recurse) const {
  for (const auto& d : FDirList) {
    const QString have = ByTargetName ? d->TargetName() : d->OriginalPath();
    if (have.compare(Name, Qt::CaseInsensitive) == 0) return d.get();
  }
  if (Recurse)
    for (const auto& d : FDirList)
      if (TManagerFolderEntry* f = d->FindFolder(Name, ByTargetName, true)) return f;
  return nullptr;
}
