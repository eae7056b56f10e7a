#include "apps/manager/window/ExplorerMarkerDelegate.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QPainter>
#include <QPainterPath>

#include "apps/manager/window/ExplorerFit.h"

namespace {

// A round badge per marker: its colour and its sign.
void DrawMarker(QPainter& painter, const QRect& square, TExplorerMarker marker) {
  struct TLook {
    QColor colour;
    const char16_t* sign;
  };
  static const TLook kLooks[] = {
      {QColor(0x2E, 0x9E, 0x44), u"+"},       // can be added
      {QColor(0x2F, 0x6F, 0xC0), u"\u2713"},  // already in the project
      {QColor(0xD0, 0x30, 0x2A), u"!"},       // too big
      {QColor(0x9A, 0x9A, 0x9A), u"\u00D7"},  // no audio
      {QColor(0xE0, 0xA0, 0x20), u"\u2026"},  // being measured
  };
  const TLook& look = kLooks[marker];
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(look.colour);
  painter.drawEllipse(square.adjusted(0, 0, -1, -1));
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(square.height() - 3);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(square, Qt::AlignCenter, QString::fromUtf16(look.sign));
  painter.restore();
}

}  // namespace

TExplorerMarkerDelegate::TExplorerMarkerDelegate(TExplorerFit& fit, const QFileSystemModel& model, QObject* parent)
    : QStyledItemDelegate(parent), FFit(fit), FModel(model) {}

void TExplorerMarkerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  if (index.column() != 0 || !FFit.Active()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The row's background under the marker too, selected or not.
  QStyleOptionViewItem whole(option);
  initStyleOption(&whole, index);
  whole.text.clear();
  whole.icon = QIcon();
  const QWidget* widget = option.widget;
  (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &whole, painter, widget);
  QStyleOptionViewItem shifted(option);
  shifted.rect.setLeft(option.rect.left() + kMarkerWidth);
  QStyledItemDelegate::paint(painter, shifted, index);
  const int side = std::min(14, option.rect.height() - 2);
  const QRect square(option.rect.left() + 2, option.rect.top() + (option.rect.height() - side) / 2, side, side);
  DrawMarker(*painter, square, FFit.Marker(FModel.filePath(index)));
}

QSize TExplorerMarkerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  if (index.column() == 0) size.rwidth() += kMarkerWidth;
  return size;
}
