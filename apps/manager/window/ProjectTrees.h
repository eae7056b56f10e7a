#pragma once
// The project's folder tree (vst_Folders) and the content of the current folder
// (vst_Files): two views over item models of the project's entries.

#include <vector>

#include "apps/manager/window/ProjectFileListModel.h"
#include "apps/manager/window/ProjectFolderModel.h"

class QTreeView;

class TProjectTrees {
 public:
  // Sets the views' models; rename gives an edited name to the entry.
  TProjectTrees(TFenwixProject& project, QTreeView& folders, QTreeView& files, const TRenameEntry& rename);

  // The folder tree again, keeping the current folder when it is still there.
  void FillFolders();
  // The current folder's subfolders, then its files.
  void DisplayFolderContent();
  // The folder chosen in the folder tree; the root when none or when the tree is hidden.
  TManagerFolderEntry& CurrentFolder() const;
  // Chooses folder in the folder tree, its parents expanded.
  void SelectFolder(const TManagerFolderEntry& folder);
  // The entry of an index of either view.
  TManagerBaseEntry* EntryOf(const QTreeView& tree, const QModelIndex& index) const;
  // The entries selected in tree, in selection order.
  std::vector<TManagerBaseEntry*> SelectedEntries(const QTreeView& tree) const;
  // Starts editing entry's name in tree.
  void EditName(QTreeView& tree, const TManagerBaseEntry& entry);

  TProjectFolderModel& FolderModel() { return FFolderModel; }
  TProjectFileListModel& FileListModel() { return FFileListModel; }

 private:
  TFenwixProject& FProject;
  QTreeView& FFolders;
  QTreeView& FFiles;
  TProjectFolderModel FFolderModel;
  TProjectFileListModel FFileListModel;
};
