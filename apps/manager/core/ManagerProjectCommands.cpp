// The commands of the project trees: rename, delete, drop, move and new folder.
#include <QFileInfo>

#include "apps/manager/core/ManagerMain.h"
#include "apps/manager/project/FenwixProject.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/system/TextHelpers.h"

bool TManagerMain::Editable(const TManagerBaseEntry& entry) {
  return !entry.State().Has(BS_ReadOnly) && !entry.State().Has(Bs_FromPreviousSessions);
}

bool TManagerMain::RenameEntry(TManagerBaseEntry& entry, const QString& name) {
  if (!Editable(entry)) return false;
  const QString before = entry.TargetName();
  entry.SetTargetName(name);
  if (entry.Parent() ? entry.TargetName() == before : FProject.ProjectName() != name) return false;
  FProject.NotifyStructureChanged();
  return true;
}

int TManagerMain::DeleteEntries(const std::vector<TManagerBaseEntry*>& entries) {
  std::vector<TManagerBaseEntry*> removable;
  for (TManagerBaseEntry* entry : entries)
    if (entry && entry->Parent() && Editable(*entry)) removable.push_back(entry);
  if (removable.empty() || FView.DisplayDialog(QStringLiteral("Dlg_RemoveEntry")) != mrYes) return 0;
  for (TManagerBaseEntry* entry : removable) entry->Parent()->RemoveEntry(entry);
  FProject.NotifyStructureChanged();
  return static_cast<int>(removable.size());
}

int TManagerMain::DropPaths(const QStringList& paths, TManagerBaseEntry* target) {
  if (paths.isEmpty()) return 0;
  TISOImageInfos& iso = FProject.ISOImageInfos();
  if (FProject.ProjectMode() == PROJECT_KIND_BURNISO && !iso.ISOImagePatched())
    iso.SetPatchedFile(RemoveExtension(iso.OriginalFile()) + QStringLiteral("_patched.iso"));
  // A file stands for the folder that holds it.
  if (target && !target->IsFolder()) target = target->Parent();
  return AddPaths(paths, static_cast<TManagerFolderEntry*>(target));
}

void TManagerMain::MoveEntriesTo(const std::vector<TManagerBaseEntry*>& entries, TManagerBaseEntry* target) {
  for (TManagerBaseEntry* entry : entries)
    if (entry && entry != target && Editable(*entry))
      FProject.MoveEntries(entry, target ? target : &FProject.RootDir());
  FView.DisplayFolderContent();
}

TManagerFolderEntry* TManagerMain::AddNewFolder(TManagerFolderEntry& folder) {
  TManagerFolderEntry* added = folder.NewFolder(LocaliseText("New folder"));
  FProject.NotifyStructureChanged();
  return added;
}
