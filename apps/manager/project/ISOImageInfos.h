#pragma once
// The image files and trees of a project: the ISO image opened (kind 6) or to create
// (kind 5), the patched image built from a changed one, and the two multisession
// choices that travel in the project file.

#include <QList>
#include <QString>
#include <memory>

#include "apps/manager/project/ProjectTypes.h"
#include "image/read/UpdatePolicy.h"

class TFenwixProject;
class TImageTree;

class TISOImageInfos {
 public:
  explicit TISOImageInfos(TFenwixProject& project);
  ~TISOImageInfos();

  // Both names get the extension ".iso" when they have none (WithIsoExtension).
  const QString& OriginalFile() const { return FOriginalFile; }
  void SetOriginalFile(const QString& v);
  const QString& PatchedFile() const { return FPatchedFile; }
  void SetPatchedFile(const QString& v);
  bool ISOImagePatched() const { return !FPatchedFile.isEmpty(); }

  bool UseCueSheet = false;
  bool CookedSource = false;
  bool CueSheetMode2 = false;
  QList<std::int32_t> CueSheetSlices;

  TImageTree& OriginalISO() { return *FOriginalISO; }
  TImageTree& PatchedISO() { return *FPatchedISO; }
  // After a failed read the tree is replaced by a new one.
  void ResetOriginalISO();

  void Clear();
  // Builds PatchedFile from the project; false when there was nothing to build.
  bool BuildPatchedISOFile();

 private:
  TFenwixProject& FProject;
  QString FOriginalFile, FPatchedFile;
  std::unique_ptr<TImageTree> FOriginalISO, FPatchedISO;
};

struct TMultisessionInfos {
  TMultisessionDiscPolicy MultisessionDiscPolicy = MDP_Ask;
  TFILE_UPDATE_POLICY FileUpdatePolicy = FUP_ASK;
};

// name, with ".iso" added when it has no extension and names nothing that exists.
QString WithIsoExtension(const QString& name);
