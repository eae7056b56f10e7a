#pragma once
// What files and folders of a project share: where the data come from (a path on disk
// or "iso<image>inner path"), the name on the disc, sizes, times and state.

#include <QString>
#include <cstdint>

#include "apps/manager/project/ProjectTypes.h"
#include "foundation/system/DateTime.h"
#include "foundation/system/LongPath.h"

class TFenwixProject;
class TManagerFolderEntry;

class TManagerBaseEntry {
 public:
  virtual ~TManagerBaseEntry() = default;
  TManagerBaseEntry(const TManagerBaseEntry&) = delete;
  TManagerBaseEntry& operator=(const TManagerBaseEntry&) = delete;

  TManagerFolderEntry* Parent() const { return FParent; }
  TFenwixProject* Project() const { return FProject; }
  bool IsFolder() const { return FIsFolder; }

  std::int64_t Size() const { return FSize; }
  void SetSize(std::int64_t v) { FSize = v; }
  // Microseconds of playing time.
  std::int64_t Duration() const { return FDuration; }
  void SetDuration(std::int64_t v) { FDuration = v; }
  // Built from the folder's path and the name for a file its folder's scan found.
  QString OriginalPath() const;
  virtual void SetOriginalPath(const QString& v);
  const QString& JolietName() const { return FJolietName; }
  void SetJolietName(const QString& v);
  TBaseEntryStates State() const { return FState; }
  void SetState(TBaseEntryStates v) { FState = v; }
  // Local times of the source.
  TDateTime CreationTime() const { return FCreationTime; }
  void SetCreationTime(TDateTime v) { FCreationTime = v; }
  TDateTime ModificationTime() const { return FModificationTime; }
  void SetModificationTime(TDateTime v) { FModificationTime = v; }
  // The tree view's node; owned by the view.
  void* Node = nullptr;

  // The name on the disc: the project name for the root, else the stored target name,
  // else the Joliet name.
  QString TargetName() const;
  // The stored target name; empty means the Joliet name.
  const QString& StoredTargetName() const { return FTargetName; }
  void SetStoredTargetName(const QString& v) { Rename(FTargetName, v); }
  // A rename by the user: blanks only change nothing; a file keeps its source's
  // extension; a sibling's name, ".", ".." and names with a path separator are refused.
  void SetTargetName(const QString& value);

  // Target names joined by "\": a folder's ends with "\"; empty for the root.
  virtual QString MediaPath() const = 0;

  TFileCompareResult CompareWith(const TManagerBaseEntry& aBaseEntry) const;
  TFileCompareResult CompareWith(const TFindData& aShellData) const;
  void FillShellData(TFindData& data) const;

 protected:
  TManagerBaseEntry(TManagerFolderEntry* aParent, TFenwixProject* aProject, bool aIsFolder);

 private:
  friend class TManagerFolderEntry;
  // Changes a name field; the parent's name index follows.
  void Rename(QString& field, const QString& value);
  // A file whose path is its folder's path and its name keeps only the name: true when
  // path is that, so that OriginalPath gives it back.
  bool KeepPathInFolder(const QString& path);
  // The path stored whole, before the folder or the name changes.
  void StorePathWhole();
  TManagerFolderEntry* FParent;
  TFenwixProject* FProject;
  bool FIsFolder;
  // In its parent's lists and name indexes.
  bool FListed = false;
  // OriginalPath is the parent's OriginalPath and the Joliet name (KeepPathInFolder).
  bool FPathInFolder = false;
  std::int64_t FSize = 0, FDuration = 0;
  QString FOriginalPath, FJolietName, FTargetName;
  TBaseEntryStates FState;
  TDateTime FCreationTime = 0, FModificationTime = 0;
};

// A name that can stand as one piece of a media path: not empty, not "." or "..",
// without "\" or "/".
bool IsPlainEntryName(const QString& name);
// Local time of a find-data time.
TDateTime FindDataLocalTime(const QDateTime& utc);
