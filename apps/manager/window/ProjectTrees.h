#pragma once
// The project's folder tree (vst_Folders) and the content of the current folder
// (vst_Files), filled from the project's entries.

#include <QPoint>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class TFenwixProject;
class TManagerBaseEntry;
class TManagerFolderEntry;

class TProjectTrees {
 public:
  TProjectTrees(TFenwixProject& project, QTreeWidget& folders, QTreeWidget& files);

  // The column captions of the file list.
  void SetUpProjectTrees();
  // The folder tree again with one root node, keeping the current folder when it is there.
  void FillFolders();
  // The current folder's subfolders, then its files.
  void DisplayFolderContent();
  // The folder chosen in the folder tree; the root when none.
  TManagerFolderEntry& CurrentFolder() const;
  // The entry of an item of either tree; none for the file list's header and blanks.
  static TManagerBaseEntry* EntryOf(const QTreeWidgetItem* item);
  // The entries selected in tree, in selection order.
  std::vector<TManagerBaseEntry*> SelectedEntries(const QTreeWidget& tree) const;

 private:
  void AddFolderItems(QTreeWidgetItem& item, TManagerFolderEntry& folder);

  TFenwixProject& FProject;
  QTreeWidget& FFolders;
  QTreeWidget& FFiles;
};
