#include "apps/engine/window/LogListModel.h"

#include <algorithm>

#include "foundation/locale/LocaliseText.h"
#include "foundation/log/Log.h"

TLogListModel::TLogListModel(const TCustomLog& log, QObject* parent) : QAbstractTableModel(parent), FLog(log) {
  const char* files[] = {":/engine/LogInfo.png", ":/engine/LogWarning.png", ":/engine/LogError.png",
                         ":/engine/LogCritical.png"};
  for (int i = 0; i < 4; ++i) FIcons[i] = QIcon(QString::fromLatin1(files[i]));
  Refresh();
}

int TLogListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FOrder.size());
}

int TLogListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

int TLogListModel::KindIcon(int kind) {
  switch (kind) {
    case LK_IMPORTANT:
    case LK_WARNING: return 1;
    case LK_ERROR: return 2;
    case LK_CRITICAL: return 3;
    default: return 0;
  }
}

QVariant TLogListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= FOrder.size()) return {};
  const auto records = FLog.LogEvents().LockList();
  const uint32_t id = FOrder[static_cast<size_t>(index.row())];
  // The log may have dropped the record meanwhile.
  if (records.size() == 0 || id < records[0].Id || id - records[0].Id >= records.size()) return {};
  const TLogRecord& r = records[id - records[0].Id];
  if (role == Qt::DisplayRole)
    return index.column() == 0 ? r.When.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : r.localised;
  if (role == Qt::DecorationRole && index.column() == 0) return FIcons[KindIcon(r.Kind)];
  return {};
}

QVariant TLogListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? LocaliseText(QStringLiteral("Time")) : LocaliseText(QStringLiteral("Description"));
}

bool TLogListModel::Before(uint32_t x, uint32_t y) const {
  const TSortKey& a = Key(x);
  const TSortKey& b = Key(y);
  const bool ascending = FSortOrder == Qt::AscendingOrder;
  if (FSortColumn == 0) return ascending ? a.ticks < b.ticks : a.ticks > b.ticks;
  const int c = a.text.compare(b.text, Qt::CaseInsensitive);
  return ascending ? c < 0 : c > 0;
}

void TLogListModel::sort(int column, Qt::SortOrder order) {
  emit layoutAboutToBeChanged();
  FSortColumn = column;
  FSortOrder = order;
  std::stable_sort(FOrder.begin(), FOrder.end(), [&](uint32_t x, uint32_t y) { return Before(x, y); });
  emit layoutChanged();
}

void TLogListModel::Refresh() {
  // The keys are copied under the log's lock, and the rows inserted after it, since
  // the view reads the records again (under the lock) while rows are inserted.
  std::vector<TSortKey> added;
  uint32_t first = 0, next = 0;  // the log's first id, and the id after its last
  {
    const auto records = FLog.LogEvents().LockList();
    const uint32_t known = FFirstId + static_cast<uint32_t>(FKeys.size());
    first = records.size() ? records[0].Id : known;
    next = records.size() ? records[records.size() - 1].Id + 1 : known;
    for (uint32_t id = std::max(known, first); id < next; ++id)
      added.push_back({records[id - first].Ticks, records[id - first].localised});
  }
  if (first > FFirstId && !FKeys.empty()) {  // the log dropped or cleared records
    beginResetModel();
    const size_t gone = std::min<size_t>(first - FFirstId, FKeys.size());
    FKeys.erase(FKeys.begin(), FKeys.begin() + static_cast<std::ptrdiff_t>(gone));
    std::erase_if(FOrder, [first](uint32_t id) { return id < first; });
    endResetModel();
  }
  if (FKeys.empty()) FFirstId = next - static_cast<uint32_t>(added.size());
  for (TSortKey& key : added) {
    const uint32_t id = FFirstId + static_cast<uint32_t>(FKeys.size());
    FKeys.push_back(std::move(key));
    const auto at =
        std::upper_bound(FOrder.begin(), FOrder.end(), id, [&](uint32_t x, uint32_t y) { return Before(x, y); });
    const int row = static_cast<int>(at - FOrder.begin());
    beginInsertRows({}, row, row);
    FOrder.insert(at, id);
    endInsertRows();
  }
}

QString TLogListModel::RowsText(const QModelIndexList& rows) const {
  QStringList lines;
  for (const QModelIndex& i : rows)
    if (i.column() == 0)
      lines << data(i, Qt::DisplayRole).toString() + QLatin1Char('\t') +
                   data(index(i.row(), 1), Qt::DisplayRole).toString();
  return lines.join(QLatin1Char('\n'));
}

QString TLogListModel::AllRowsText() const {
  QModelIndexList all;
  for (int r = 0; r < rowCount(); ++r) all << index(r, 0);
  return RowsText(all);
}
