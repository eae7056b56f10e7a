#pragma once
// A folder of a project. It owns its files and subfolders (two lists; every walk takes
// a folder's own files first, then its subfolders in list order), adds paths under the
// project's rules and settles name clashes.

#include <QList>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "apps/manager/project/ChildNameIndex.h"
#include "apps/manager/project/ManagerBaseEntry.h"

class TManagerFileEntry;

class TManagerFolderEntry : public TManagerBaseEntry {
 public:
  // The root of a project, or a plain folder.
  TManagerFolderEntry(TManagerFolderEntry* aParent, TFenwixProject* aProject);
  ~TManagerFolderEntry() override;

  QString MediaPath() const override;
  // Its files' paths, built from the old one, are stored whole first.
  void SetOriginalPath(const QString& v) override;

  int FileCount(bool Recurse) const;
  int FolderCount(bool Recurse) const;
  TManagerFileEntry* File(int i) const { return FFileList[static_cast<std::size_t>(i)].get(); }
  TManagerFolderEntry* Folder(int i) const { return FDirList[static_cast<std::size_t>(i)].get(); }
  bool Empty() const { return FFileList.empty() && FDirList.empty(); }

  // A path on disk or an image source; null (and a SkippedFiles line) when refused.
  // A file given aTargetName meets name clashes under that name.
  TManagerBaseEntry* AddEntry(const QString& EntryName, TBaseEntryStates EntryState, const QString& aTargetName = {});
  // A disk folder, scanned; null when refused or aborted.
  TManagerFolderEntry* AddFolder(const QString& FolderName, const TFindData& Data);
  // A file with its shell data, or (Data null) a bare name from an image.
  TManagerFileEntry* AddFile(const QString& aFileName, const TFindData* aData, std::int64_t aFileSize,
                             const QString& aTargetName = {});
  // A plain folder entry, not from disk.
  TManagerFolderEntry* NewFolder(const QString& Name);

  // Refuses the root, read-only entries and entries from previous sessions; the caller
  // owns the detached entry.
  std::unique_ptr<TManagerBaseEntry> RemoveEntry(TManagerBaseEntry* Entry);
  // Detaches a child whatever its state; null when it is not a child.
  std::unique_ptr<TManagerBaseEntry> Detach(TManagerBaseEntry* Entry);
  void Adopt(std::unique_ptr<TManagerBaseEntry> Entry);
  void ClearChildren();

  int GetAllFiles(QList<TManagerFileEntry*>& List, bool Recurse) const;
  void GetAllFolders(QList<TManagerFolderEntry*>& List) const;
  std::int64_t TotalSize(bool Recurse, bool OnlyImported) const;
  std::int64_t AudioDuration() const;
  std::int64_t MP3ConvertedSize() const;

  // Target names (file name part) or OriginalPath, without regard to case. Target names
  // (and the OriginalPath of folders) are looked up in the folder's name index.
  TManagerFileEntry* FindFile(const QString& Name, bool ByTargetName, bool Recurse) const;
  TManagerFolderEntry* FindFolder(const QString& Name, bool ByTargetName, bool Recurse) const;

  // Project lists (project file and hand-off).
  void BuildFileList(QStringList& List, QList<TManagerFileEntry*>* Objects, bool ForCommandLine) const;
  // A relative source names a file in BaseFolder (a list's own folder), never one in
  // the process's current folder.
  void AddFileList(const QStringList& List, const QString& BaseFolder = QString());
  // The folder a "\"-separated folder field names, created on the way; null (and a
  // SkippedFiles line) when a piece is ".", ".." or holds "/". Created, when given,
  // receives the topmost folder made on the way (null when none was).
  TManagerFolderEntry* ForceFolderPath(const QString& Path, TManagerFolderEntry** Created = nullptr);

  // An entry's status as its folder's listing read it (FolderScan.cpp).
  struct TDiskStatus;

  // The project's media probe for kinds 1 and 4: true when the file may stay (duration
  // and streams filled), and always true for other kinds.
  bool ProbeMediaFile(const QString& path, std::int64_t& duration, int& streams) const;

 private:
  friend class TManagerBaseEntry;
  // native: the folder's path as the system holds it.
  TManagerFolderEntry* CreateFromShell(const QString& aOriginalPath, const QByteArray& native, const TFindData& Data);
  void ScanFolder(const QByteArray& native);
  // One listed entry of a folder being scanned; false when the scan must stop. status:
  // read with the listing, or null to read it by the path.
  bool ScanEntry(const QByteArray& native, const QString& shown, const QString& name, const TDiskStatus* status);
  // AddFile with the path as the system holds it (empty without shell data). refusal:
  // the reason the file cannot be added, when the caller knows it already.
  TManagerFileEntry* AddDiskFile(const QString& aFileName, const QByteArray& native, const TFindData* aData,
                                 std::int64_t aFileSize, const QString& aTargetName,
                                 std::optional<const char*> refusal = std::nullopt);
  // The reason a disk file cannot be added as a file; null when it can.
  const char* RefusalOfDiskFile(const QByteArray& native) const;
  // The same reason from a status the listing read.
  const char* RefusalOfStatus(const TDiskStatus& status) const;
  bool ResolveDuplicate(const QString& Name, QString& SettledName, const TFindData* Data, bool IsFile);
  void Skip(const QString& name, const char* reason) const;
  bool SiblingHasName(const TManagerBaseEntry& self, const QString& name) const;
  // Every child joins the lists through these, so the name indexes stay whole.
  TManagerFolderEntry* Append(std::unique_ptr<TManagerFolderEntry> folder);
  TManagerFileEntry* Append(std::unique_ptr<TManagerFileEntry> file);
  void Index(TManagerBaseEntry& child);
  void Unindex(TManagerBaseEntry& child);

  std::vector<std::unique_ptr<TManagerFolderEntry>> FDirList;
  std::vector<std::unique_ptr<TManagerFileEntry>> FFileList;
  TChildNameIndex FFileNames, FDirNames, FDirSources;  // target names; folders' OriginalPath
};
