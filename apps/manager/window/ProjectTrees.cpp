#include "apps/manager/window/ProjectTrees.h"

#include <QFileInfo>
#include <QLocale>
#include <QTreeWidget>

#include "apps/manager/core/ManagerMain.h"
#include "apps/manager/project/FenwixProject.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/system/DateTime.h"
#include "foundation/system/SizeText.h"

namespace {

TManagerFolderEntry* FolderOf(const QTreeWidgetItem* item) {
  return item ? static_cast<TManagerFolderEntry*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Read-only entries are drawn in this grey and cannot be edited.
const QColor kReadOnlyColour(0x3B, 0x3B, 0x3B);

void BindEntry(QTreeWidgetItem& item, TManagerBaseEntry& entry) {
  item.setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(&entry)));
  if (TManagerMain::Editable(entry)) {
    item.setFlags(item.flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
  } else {
    item.setFlags((item.flags() & ~Qt::ItemIsEditable) & ~Qt::ItemIsDragEnabled);
    for (int c = 0; c < item.columnCount(); ++c) item.setForeground(c, kReadOnlyColour);
  }
}

QString DateText(TDateTime t) {
  return t == 0 ? QString() : QLocale::c().toString(DateTimeToQDateTime(t), QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace

TProjectTrees::TProjectTrees(TFenwixProject& project, QTreeWidget& folders, QTreeWidget& files)
    : FProject(project), FFolders(folders), FFiles(files) {}

void TProjectTrees::SetUpProjectTrees() {
  FFolders.setHeaderHidden(true);
  FFiles.setRootIsDecorated(false);
  FFiles.setHeaderLabels({LocaliseText("#"), LocaliseText("Name"), LocaliseText("Type"), LocaliseText("Size"),
                          LocaliseText("Duration"), LocaliseText("Date created"), LocaliseText("Date modified"),
                          LocaliseText("Size converted")});
}

TManagerFolderEntry& TProjectTrees::CurrentFolder() const {
  TManagerFolderEntry* folder = FolderOf(FFolders.currentItem());
  return folder ? *folder : FProject.RootDir();
}

TManagerBaseEntry* TProjectTrees::EntryOf(const QTreeWidgetItem* item) {
  return item ? static_cast<TManagerBaseEntry*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

std::vector<TManagerBaseEntry*> TProjectTrees::SelectedEntries(const QTreeWidget& tree) const {
  std::vector<TManagerBaseEntry*> entries;
  for (const QTreeWidgetItem* item : tree.selectedItems())
    if (TManagerBaseEntry* entry = EntryOf(item)) entries.push_back(entry);
  return entries;
}

void TProjectTrees::AddFolderItems(QTreeWidgetItem& item, TManagerFolderEntry& folder) {
  BindEntry(item, folder);
  for (int i = 0; i < folder.FolderCount(false); ++i) {
    TManagerFolderEntry* sub = folder.Folder(i);
    auto* child = new QTreeWidgetItem(&item, {sub->TargetName()});
    AddFolderItems(*child, *sub);
  }
}

void TProjectTrees::FillFolders() {
  const TManagerFolderEntry* current = &CurrentFolder();
  FFolders.setUpdatesEnabled(false);
  FFolders.clear();
  const QString label = FProject.ProjectName().isEmpty() ? LocaliseText("New project") : FProject.ProjectName();
  const QSignalBlocker block(FFolders);
  auto* root = new QTreeWidgetItem(&FFolders, {label});
  AddFolderItems(*root, FProject.RootDir());
  root->setExpanded(true);
  FFolders.setCurrentItem(root);
  for (QTreeWidgetItemIterator it(&FFolders); *it; ++it) {
    if (FolderOf(*it) == current) FFolders.setCurrentItem(*it);
  }
  FFolders.setUpdatesEnabled(true);
}

void TProjectTrees::DisplayFolderContent() {
  TManagerFolderEntry& folder = CurrentFolder();
  FFiles.setUpdatesEnabled(false);
  FFiles.clear();
  const QSignalBlocker block(FFiles);
  for (int i = 0; i < folder.FolderCount(false); ++i) {
    TManagerFolderEntry* sub = folder.Folder(i);
    auto* item = new QTreeWidgetItem(&FFiles, {QString(), sub->TargetName(), LocaliseText("Folder"), QString(),
                                               QString(), DateText(sub->CreationTime()),
                                               DateText(sub->ModificationTime())});
    BindEntry(*item, *sub);
  }
  for (int i = 0; i < folder.FileCount(false); ++i) {
    TManagerFileEntry* file = folder.File(i);
    auto* item = new QTreeWidgetItem(&FFiles, {QString::number(i + 1), file->TargetName(),
                                               QFileInfo(file->TargetName()).suffix().toUpper(),
                                               FormatByteSize(file->Size()), QString(), DateText(file->CreationTime()),
                                               DateText(file->ModificationTime())});
    BindEntry(*item, *file);
  }
  FFiles.setUpdatesEnabled(true);
}
