#pragma once
// Draws the explorer list's fit markers in front of each item's name.

#include <QStyledItemDelegate>

class QFileSystemModel;
class TExplorerFit;

class TExplorerMarkerDelegate : public QStyledItemDelegate {
 public:
  // The width the markers take at the left of the first column.
  static constexpr int kMarkerWidth = 20;

  TExplorerMarkerDelegate(TExplorerFit& fit, const QFileSystemModel& model, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TExplorerFit& FFit;
  const QFileSystemModel& FModel;
};
