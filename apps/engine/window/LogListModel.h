#pragma once
// The log view's rows: one per record of the process's log, read under the log's lock
// when shown. Column 0 the record's date and time, column 1 its text; sorted by the
// record's tick count (time) or by text without regard to case. Rows follow the
// records by id, so the records the log drops (it keeps the newest) leave the view.

#include <QAbstractTableModel>
#include <QIcon>
#include <cstdint>
#include <deque>
#include <vector>

class TCustomLog;

class TLogListModel : public QAbstractTableModel {
 public:
  TLogListModel(const TCustomLog& log, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

  // Takes in the records added since the last call, in their sorted places.
  void Refresh();
  // The icon number of a kind: 1 important and warning, 2 error, 3 critical, else 0.
  static int KindIcon(int kind);
  // "date TAB text" of the rows, in the view's order, one per line.
  QString RowsText(const QModelIndexList& rows) const;
  QString AllRowsText() const;

 private:
  struct TSortKey {
    int64_t ticks;
    QString text;
  };
  bool Before(uint32_t x, uint32_t y) const;
  const TSortKey& Key(uint32_t id) const { return FKeys[id - FFirstId]; }

  const TCustomLog& FLog;
  std::deque<TSortKey> FKeys;  // per record from FFirstId on, in id order
  uint32_t FFirstId = 1;
  std::vector<uint32_t> FOrder;  // record id of each row
  int FSortColumn = 0;
  Qt::SortOrder FSortOrder = Qt::DescendingOrder;
  QIcon FIcons[4];
};
