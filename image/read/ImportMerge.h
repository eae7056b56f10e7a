#pragma once
// Merging what was read from a medium into the image tree's folders: folders found or
// made, each file added as imported or, when a new file of that name is already there,
// either kept (the new session writes it) or turned into the medium's copy by the
// update policy.

#include <QString>
#include <optional>

#include "image/read/ImportedTree.h"
#include "image/read/UpdatePolicy.h"

// One folder of the image tree, as the merge sees it. The tree implements it over its
// folder entries.
class IImportFolder {
 public:
  virtual ~IImportFolder() = default;

  struct TNewFile {
    std::int64_t Size = 0;
    TDateTime ModifiedUtc = 0;
    bool FatLikeSource = false;
  };

  // Joliet and UDF names compare as long names, ISO names as the ISO identifiers.
  virtual IImportFolder* FindSubDir(const QString& name, bool joliet) = 0;
  // A folder created from the medium; a sibling holding that number is renumbered.
  virtual IImportFolder* AddDir(const QString& name, const TOn_Media_File_Time& times, int onMediaDirIndex) = 0;
  virtual void SetOnMediaDirIndex(int index) = 0;
  virtual void SetMediaTimes(const TOn_Media_File_Time& times) = 0;
  // The folder's access path; a file's source path is this, "\" and its name.
  virtual QString AccessPath() const = 0;
  // A file from disk of that name in this folder (not recursive).
  virtual std::optional<TNewFile> FindNewFile(const QString& name, bool joliet) = 0;
  // The new file becomes the medium's copy: source path, attributes, imported, the
  // medium's size and fragments; its times stay.
  virtual void UseMediaCopy(const QString& name, bool joliet, const TImportedFile& file, const QString& sourcePath) = 0;
  // An imported file; false when the tree's file filter refused it.
  virtual bool AddImportedFile(const TImportedFile& file, const QString& sourcePath) = 0;
};

struct TImportMergeCounts {
  int Added = 0;     // imported files added
  int Replaced = 0;  // new files turned into the medium's copy
  int Kept = 0;      // new files the new session writes again
  int Refused = 0;   // refused by the tree's filter
};

// hasHDFiles: the tree already holds files from disk (else every file is just added).
TImportMergeCounts MergeImportedTree(const TImportedDir& from, IImportFolder& into, bool joliet,
                                     TFILE_UPDATE_POLICY policy, bool hasHDFiles);
