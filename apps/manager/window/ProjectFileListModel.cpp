/*
 * Presents one folder of the project as a flat table, reading the entries live instead of copying
 * them. ShowFolder picks the folder and resets the model; until its first call there are no rows.
 * Every row is turned into an entry by EntryAt, on which display, flags and editing all rest. A
 * rename goes out through the callback given at construction, which may call ShowFolder again
 * before it returns, and a reset counter lets the edit notice that.
 */
#include "apps/manager/window/ProjectFileListModel.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QStyle>
#include <QTime>

#include "apps/manager/core/FileListColumns.h"
#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/window/ProjectEntryItem.h"
#include "foundation/locale/LocaliseText.h"
#include "foundation/system/DateTime.h"
#include "foundation/system/SizeText.h"

namespace {

// A time of 0 counts as no date and gives an empty cell. The C locale keeps the format the same
// for all users.
QString DateText(TDateTime t) {
  return t == 0 ? QString() : QLocale::c().toString(DateTimeToQDateTime(t), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A playing time as a time of day, as the list has always shown it.
QString DurationText(std::int64_t microseconds) {
  constexpr std::int64_t kDayMs = 86400000;
  const std::int64_t ms = microseconds / 1000;
  // QTime covers one day only, so longer times wrap: 25 hours are 90000000 ms, which leaves
  // 3600000 and shows 01:00:00. Adding a day before the second remainder keeps a negative input in
  // range: -1 ms becomes 86399999, shown as 23:59:59.
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(((ms % kDayMs) + kDayMs) % kDayMs))
      .toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

TProjectFileListModel::TProjectFileListModel(TFenwixProject& project, TRenameEntry rename, QObject* parent)
    : QAbstractTableModel(parent), FProject(project), FRename(std::move(rename)) {}

void TProjectFileListModel::ShowFolder(TManagerFolderEntry* folder) {
  beginResetModel();
  // Counted on every call, even for the same folder, because setData compares the value before and
  // after a rename.
  ++FResets;
  FFolder = folder ? folder : &FProject.RootDir();
  // The tracks of an audio CD are numbered in the order shown.
  if (FProject.ProjectMode() == PROJECT_KIND_AUDIOCD)
    for (int i = 0; i < FFolder->FileCount(false); ++i)
      FFolder->File(i)->SetAudioCDTrack(FFolder->FolderCount(false) + i);
  // The track numbers are written into the entries themselves and start at zero after the folders:
  // with two folders the first file gets 2, while its number column shows 3.
  endResetModel();
}

TManagerBaseEntry* TProjectFileListModel::EntryAt(const QModelIndex& index) const {
  // The row is checked against the present count, so an index that outlived a shrinking folder
  // gives null instead of reading past the end.
  if (!FFolder || !index.isValid() || index.row() >= rowCount()) return nullptr;
  const int folders = FFolder->FolderCount(false);
  if (index.row() < folders) return FFolder->Folder(index.row());
  // File rows follow the folder rows: with two folders, row 3 is File(1).
  return FFolder->File(index.row() - folders);
}

// Searches row by row and compares addresses only, so entry is not read. An entry outside the
// shown folder, or null, gives an invalid index.
QModelIndex TProjectFileListModel::IndexOf(const TManagerBaseEntry* entry, int column) const {
  for (int row = 0; row < rowCount(); ++row)
    if (EntryAt(this->index(row, 0)) == entry) return this->index(row, column);
  return {};
}

int TProjectFileListModel::rowCount(const QModelIndex& parent) const {
  // A table has no children, so a valid parent has no rows.
  if (parent.isValid() || !FFolder) return 0;
  return FFolder->FolderCount(false) + FFolder->FileCount(false);
}

int TProjectFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FLC_Count; }

QString TProjectFileListModel::Text(TManagerBaseEntry& entry, int row, int column) const {
  // The cast relies on every entry that is not a folder being a file entry. Folders leave file
  // null, which empties their duration and converted size.
  auto* file = entry.IsFolder() ? nullptr : static_cast<TManagerFileEntry*>(&entry);
  switch (column) {
    case FLC_Number: return QString::number(row + 1);
    case FLC_Name: return entry.TargetName();
    case FLC_Type: return file ? file->FileDescription() : LocaliseText("File folder");
    case FLC_Size:
      return FormatByteSize(file ? file->Size() : static_cast<TManagerFolderEntry&>(entry).TotalSize(true, false));
    case FLC_Duration: return file ? DurationText(file->Duration()) : QString();
    case FLC_DateCreated: return DateText(entry.CreationTime());
    case FLC_DateModified: return DateText(entry.ModificationTime());
    case FLC_SizeConverted: return file ? FormatByteSize(file->MP3ConvertedSize()) : QString();
    default: return {};
  }
}

QVariant TProjectFileListModel::data(const QModelIndex& index, int role) const {
  TManagerBaseEntry* entry = EntryAt(index);
  if (!entry || index.column() >= FLC_Count) return {};
  switch (role) {
    case Qt::DisplayRole: return Text(*entry, index.row(), index.column());
    case Qt::EditRole: return index.column() == FLC_Name ? entry->TargetName() : QVariant();
    case Qt::DecorationRole:
      if (index.column() != FLC_Name) return {};
      return QApplication::style()->standardIcon(entry->IsFolder() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    case Qt::ForegroundRole: return ProjectEntryForeground(*entry);
    case Qt::FontRole: {
      const auto* file = dynamic_cast<const TManagerFileEntry*>(entry);
      // Folders fail the cast above and are never bold. The comparison is by source path, so the
      // same source added twice in this folder is bold in both rows.
      if (!file || FBoldFile.isEmpty() || file->OriginalPath() != FBoldFile) return {};
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    case Qt::TextAlignmentRole:
      if (index.column() == FLC_Number || index.column() == FLC_Size || index.column() == FLC_SizeConverted)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    default: return {};
  }
}

void TProjectFileListModel::SetBoldFile(const QString& OriginalPath) {
  if (OriginalPath == FBoldFile) return;
  FBoldFile = OriginalPath;
  // The whole table is announced because both the row losing the bold font and the one gaining it
  // change. With no rows there is no valid last index to name.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, FLC_Count - 1), {Qt::FontRole});
}

QVariant TProjectFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The captions stand in the order of the FLC_ column constants, which index this array; a new
  // column needs its caption at the same position.
  static const char* const kCaptions[FLC_Count] = {"#",        "Name",         "Type",          "Size",
                                                   "Duration", "Date created", "Date modified", "Size converted"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= FLC_Count) return {};
  return LocaliseText(kCaptions[section]);
}

bool TProjectFileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TManagerBaseEntry* entry = EntryAt(index);
  const QString name = value.toString();
  if (!entry || role != Qt::EditRole || index.column() != FLC_Name || name.isEmpty()) return false;
  const int resets = FResets;
  if (!FRename(*entry, name)) return false;
  // If the rename has already reset the model, index belongs to the old rows and must not be
  // announced.
  if (resets == FResets) emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags TProjectFileListModel::flags(const QModelIndex& index) const {
  const TManagerBaseEntry* entry = EntryAt(index);
  // The empty area below the rows has no entry but still accepts drops.
  return entry ? ProjectEntryFlags(*entry, index.column() == FLC_Name) : Qt::ItemIsDropEnabled;
}

QStringList TProjectFileListModel::mimeTypes() const {
  // Two formats are accepted: entries moved within the project, and file addresses from outside.
  return {QString::fromLatin1(kProjectEntriesMimeType), QStringLiteral("text/uri-list")};
}

QMimeData* TProjectFileListModel::mimeData(const QModelIndexList& indexes) const {
  return ProjectEntriesMimeData(indexes);
}

Qt::DropActions TProjectFileListModel::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }
