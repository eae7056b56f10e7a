/*
 * Ties the folder tree to the file list. The current index of the folder view decides which folder
 * counts as current, and DisplayFolderContent passes that folder to the list model. After a change
 * of structure FillFolders comes first, as it rebuilds the tree and settles the current folder; it
 * leaves the list alone, so DisplayFolderContent has to follow.
 */
#include "apps/manager/window/ProjectTrees.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

#include "apps/manager/core/FileListColumns.h"
#include "apps/manager/project/FenwixProject.h"

TProjectTrees::TProjectTrees(TFenwixProject& project, QTreeView& folders, QTreeView& files, const TRenameEntry& rename)
    : FProject(project),
      FFolders(folders),
      FFiles(files),
      FFolderModel(project, rename),
      FFileListModel(project, rename) {
  FFolders.setModel(&FFolderModel);
  FFolders.setHeaderHidden(true);
  FFiles.setModel(&FFileListModel);
  FFiles.setRootIsDecorated(false);
  FFiles.setUniformRowHeights(true);
  FFileListModel.ShowFolder(nullptr);
  static constexpr int kWidths[FLC_Count] = {36, 220, 130, 80, 70, 120, 120, 90};
  // Widths can only be set once the model has given the header its columns.
  for (int c = 0; c < FLC_Count; ++c) FFiles.setColumnWidth(c, kWidths[c]);
}

TManagerFolderEntry& TProjectTrees::CurrentFolder() const {
  if (FFolders.isHidden()) return FProject.RootDir();
  TManagerFolderEntry* folder = FFolderModel.FolderAt(FFolders.currentIndex());
  return folder ? *folder : FProject.RootDir();
}

void TProjectTrees::SelectFolder(const TManagerFolderEntry& folder) {
  const QModelIndex index = FFolderModel.IndexOf(&folder);
  // The walk starts at the parent, so folder itself is not expanded.
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) FFolders.expand(up);
  FFolders.setCurrentIndex(index);
}

TManagerBaseEntry* TProjectTrees::EntryOf(const QTreeView& tree, const QModelIndex& index) const {
  if (&tree == &FFolders) return FFolderModel.FolderAt(index);
  // Any view other than the folder tree is taken to be the file list.
  return FFileListModel.EntryAt(index);
}

std::vector<TManagerBaseEntry*> TProjectTrees::SelectedEntries(const QTreeView& tree) const {
  std::vector<TManagerBaseEntry*> entries;
  // selectedRows gives one index per selected row, so an entry is not repeated for each of its
  // columns.
  for (const QModelIndex& index : tree.selectionModel()->selectedRows())
    if (TManagerBaseEntry* entry = EntryOf(tree, index)) entries.push_back(entry);
  return entries;
}

void TProjectTrees::EditName(QTreeView& tree, const TManagerBaseEntry& entry) {
  const QModelIndex index =
      &tree == &FFolders
          ? FFolderModel.IndexOf(entry.IsFolder() ? static_cast<const TManagerFolderEntry*>(&entry) : nullptr)
          : FFileListModel.IndexOf(&entry, FLC_Name);
  // Reached when the entry is not in the shown folder, or when a file is given for the folder
  // tree.
  if (!index.isValid()) return;
  tree.setCurrentIndex(index);
  tree.edit(index);
}

namespace {

// The folder whose address is wanted, compared without reading it: it may be gone.
const TManagerFolderEntry* FindFolder(const TManagerFolderEntry& in, const void* wanted) {
  if (&in == wanted) return &in;
  for (int i = 0; i < in.FolderCount(false); ++i)
    if (const TManagerFolderEntry* found = FindFolder(*in.Folder(i), wanted)) return found;
  return nullptr;
}

}  // namespace

void TProjectTrees::FillFolders() {
  // Only the address is kept, because the folder may have been deleted before this call. It must
  // be read before Reload, which clears the view's current index.
  const void* current = FFolderModel.FolderAt(FFolders.currentIndex());
  // Painting is held back until the end, so the collapsed tree between reset and reselection is
  // not seen.
  FFolders.setUpdatesEnabled(false);
  FFolderModel.Reload();
  const QModelIndex root = FFolderModel.index(0, 0);
  FFolders.expand(root);
  // A Blu-ray project shows its first level open.
  if (FProject.ProjectMode() == PROJECT_KIND_VIDEOBLURAY)
    for (int i = 0; i < FFolderModel.rowCount(root); ++i) FFolders.expand(FFolderModel.index(i, 0, root));
  const TManagerFolderEntry* keep = FindFolder(FProject.RootDir(), current);
  // If the former folder is gone, or none was current, the root becomes current.
  SelectFolder(keep ? *keep : FProject.RootDir());
  FFolders.setUpdatesEnabled(true);
}

// With the folder tree hidden, CurrentFolder gives the root, so the list shows the top level.
void TProjectTrees::DisplayFolderContent() { FFileListModel.ShowFolder(&CurrentFolder()); }
