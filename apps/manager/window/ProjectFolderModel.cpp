/*
 * Maps the project's folders onto a one-column tree. Each index carries the address of its folder
 * entry, so going from index to folder is a cast, and going back only needs the folder's row among
 * its siblings. Nothing is cached, so the views see the entries directly, and Reload must follow
 * any change of structure before old indexes are used again. Renames are handed to the callback
 * given at construction.
 */
#include "apps/manager/window/ProjectFolderModel.h"

#include <QApplication>
#include <QStyle>

#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/window/ProjectEntryItem.h"
#include "foundation/locale/LocaliseText.h"

namespace {

// The row of folder among its parent's folders; 0 for the root.
int RowOf(const TManagerFolderEntry& folder) {
  // The row is found by scanning the siblings, so each call costs time in proportion to their
  // number.
  const TManagerFolderEntry* parent = folder.Parent();
  if (!parent) return 0;
  for (int i = 0; i < parent->FolderCount(false); ++i)
    if (parent->Folder(i) == &folder) return i;
  return 0;
}

}  // namespace

TProjectFolderModel::TProjectFolderModel(TFenwixProject& project, TRenameEntry rename, QObject* parent)
    : QAbstractItemModel(parent), FProject(project), FRename(std::move(rename)) {}

void TProjectFolderModel::Reload() {
  beginResetModel();
  ++FResets;
  endResetModel();
}

TManagerFolderEntry* TProjectFolderModel::FolderAt(const QModelIndex& index) const {
  // The stored address is returned unchecked; an index kept from before a folder was deleted would
  // lead to freed memory.
  return index.isValid() ? static_cast<TManagerFolderEntry*>(index.internalPointer()) : nullptr;
}

QModelIndex TProjectFolderModel::IndexOf(const TManagerFolderEntry* folder) const {
  if (!folder) return {};
  // The const_cast is there because createIndex takes a plain pointer.
  return createIndex(RowOf(*folder), 0, const_cast<TManagerFolderEntry*>(folder));
}

QModelIndex TProjectFolderModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column != 0) return {};
  // The invalid parent stands for the level above the root, which holds exactly one row.
  if (!parent.isValid()) return row == 0 ? createIndex(0, 0, &FProject.RootDir()) : QModelIndex();
  TManagerFolderEntry* folder = FolderAt(parent);
  if (parent.column() != 0 || row >= folder->FolderCount(false)) return {};
  return createIndex(row, 0, folder->Folder(row));
}

QModelIndex TProjectFolderModel::parent(const QModelIndex& child) const {
  const TManagerFolderEntry* folder = FolderAt(child);
  // The root has no parent folder, so IndexOf receives null and returns an invalid index; this is
  // what ends a walk up the tree.
  return folder ? IndexOf(folder->Parent()) : QModelIndex();
}

int TProjectFolderModel::rowCount(const QModelIndex& parent) const {
  // Must agree with index(), which offers row 0 alone at the top level.
  if (!parent.isValid()) return 1;
  return parent.column() == 0 ? FolderAt(parent)->FolderCount(false) : 0;
}

int TProjectFolderModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TProjectFolderModel::data(const QModelIndex& index, int role) const {
  const TManagerFolderEntry* folder = FolderAt(index);
  if (!folder) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      if (folder->Parent()) return folder->TargetName();
      // The root shows the project's name. When that is empty, an editor opens with empty text,
      // while the display falls through to the placeholder, so the placeholder is not offered as a
      // name to edit.
      if (role == Qt::EditRole || !FProject.ProjectName().isEmpty()) return FProject.ProjectName();
      return LocaliseText("New project");
    case Qt::DecorationRole:
      return QApplication::style()->standardIcon(folder->Parent() ? QStyle::SP_DirIcon : QStyle::SP_DriveCDIcon);
    case Qt::ForegroundRole: return ProjectEntryForeground(*folder);
    default: return {};
  }
}

bool TProjectFolderModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TManagerFolderEntry* folder = FolderAt(index);
  const QString name = value.toString();
  if (!folder || role != Qt::EditRole || name.isEmpty()) return false;
  // Taken before the callback runs, since the callback may call Reload and make index stale.
  const int resets = FResets;
  if (!FRename(*folder, name)) return false;
  // The rename may have rebuilt the model already.
  if (resets == FResets) emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags TProjectFolderModel::flags(const QModelIndex& index) const {
  const TManagerFolderEntry* folder = FolderAt(index);
  // The single column is the name column, so true is passed for every folder.
  return folder ? ProjectEntryFlags(*folder, true) : Qt::ItemIsDropEnabled;
}

QStringList TProjectFolderModel::mimeTypes() const {
  return {QString::fromLatin1(kProjectEntriesMimeType), QStringLiteral("text/uri-list")};
}

QMimeData* TProjectFolderModel::mimeData(const QModelIndexList& indexes) const {
  return ProjectEntriesMimeData(indexes);
}

Qt::DropActions TProjectFolderModel::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }
