/*
 * Holds the flags, text colour and drag data that the folder tree and the file list share, so an
 * entry behaves alike in both.
 */
#include "apps/manager/window/ProjectEntryItem.h"

#include <QColor>

#include "apps/manager/core/ManagerMain.h"
#include "apps/manager/project/ManagerBaseEntry.h"

Qt::ItemFlags ProjectEntryFlags(const TManagerBaseEntry& entry, bool nameColumn) {
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
  if (TManagerMain::Editable(entry)) {
    flags |= Qt::ItemIsDragEnabled;
    if (nameColumn) flags |= Qt::ItemIsEditable;
  }
  return flags;
}

QVariant ProjectEntryForeground(const TManagerBaseEntry& entry) {
  // An empty variant leaves the view its own text colour.
  if (TManagerMain::Editable(entry)) return {};
  return QColor(0x3B, 0x3B, 0x3B);
}

QMimeData* ProjectEntriesMimeData(const QModelIndexList& indexes) {
  if (indexes.isEmpty()) return nullptr;
  auto data = std::make_unique<QMimeData>();
  // The payload is just the number of indexes; ownership passes to the caller.
  data->setData(QString::fromLatin1(kProjectEntriesMimeType), QByteArray::number(indexes.size()));
  return data.release();
}
