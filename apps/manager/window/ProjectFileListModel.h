#pragma once
// The content of one project folder as an item model with the file list's eight
// columns: its folders first, then its files.

#include <QAbstractTableModel>

#include "apps/manager/window/ProjectFolderModel.h"

class TProjectFileListModel : public QAbstractTableModel {
 public:
  TProjectFileListModel(TFenwixProject& project, TRenameEntry rename, QObject* parent = nullptr);

  // Shows folder's content (the root when null); also after any change of the structure.
  void ShowFolder(TManagerFolderEntry* folder);
  TManagerFolderEntry* Folder() const { return FFolder; }
  TManagerBaseEntry* EntryAt(const QModelIndex& index) const;
  QModelIndex IndexOf(const TManagerBaseEntry* entry, int column = 0) const;
  // The file of that source path is drawn bold (the one the preview plays); empty: none.
  void SetBoldFile(const QString& OriginalPath);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDropActions() const override;

 private:
  QString Text(TManagerBaseEntry& entry, int row, int column) const;

  TFenwixProject& FProject;
  TRenameEntry FRename;
  TManagerFolderEntry* FFolder = nullptr;
  QString FBoldFile;
  int FResets = 0;
};
