#pragma once
// The project's folder tree as an item model: one top row for the project's root, and
// below each folder its own folders. Rows hold the entries themselves, so the model is
// reset whenever the project's structure changes.

#include <QAbstractItemModel>
#include <functional>

class TFenwixProject;
class TManagerBaseEntry;
class TManagerFolderEntry;

// A new target name for an entry; false when refused.
using TRenameEntry = std::function<bool(TManagerBaseEntry& entry, const QString& name)>;

class TProjectFolderModel : public QAbstractItemModel {
 public:
  TProjectFolderModel(TFenwixProject& project, TRenameEntry rename, QObject* parent = nullptr);

  // The project's folders again, after any change of its structure.
  void Reload();
  TManagerFolderEntry* FolderAt(const QModelIndex& index) const;
  QModelIndex IndexOf(const TManagerFolderEntry* folder) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDropActions() const override;

 private:
  TFenwixProject& FProject;
  TRenameEntry FRename;
  // Counts the rebuilds, so that an edit knows whether its index still stands.
  int FResets = 0;
};
