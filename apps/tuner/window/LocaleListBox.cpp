#include "apps/tuner/window/LocaleListBox.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "foundation/localiser/Localiser.h"

namespace {

// The role in which the localiser keeps a row's file (see Localiser.cpp).
constexpr int kFileRole = Qt::UserRole + 1;

class TLocaleItemDelegate : public QStyledItemDelegate {
 public:
  explicit TLocaleItemDelegate(TLocaleListBox& box) : QStyledItemDelegate(&box), FBox(box) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), TLocaleListBox::kItemHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    const QString text = plain.text;
    // The selection background as the style draws it; the flag and text are ours.
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &plain, painter, option.widget);
    const bool rtl = option.direction == Qt::RightToLeft;
    QRect rect = option.rect.adjusted(rtl ? 0 : 2, 0, rtl ? -2 : 0, 0);
    const int margin = FBox.flag_margin();
    TLocale_file* file = FBox.FileOf(index.row());
    if (file && !file->Image().isNull()) {
      const int height = rect.height() - 2 * margin;
      const int width = height + height / 2;
      const QRect flag(rtl ? rect.right() - margin - width : rect.left() + margin, rect.top() + margin, width, height);
      painter->drawImage(flag, file->Image());
      if (rtl) {
        rect.setRight(flag.left() - margin);
      } else {
        rect.setLeft(flag.right() + 1 + margin);
      }
    }
    rect.adjust(FBox.text_margin(), 0, -FBox.text_margin(), 0);
    painter->save();
    painter->setPen(
        option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(rect, Qt::AlignVCenter | Qt::TextSingleLine | (rtl ? Qt::AlignRight : Qt::AlignLeft), text);
    painter->restore();
  }

 private:
  TLocaleListBox& FBox;
};

}  // namespace

TLocaleListBox::TLocaleListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setItemDelegate(new TLocaleItemDelegate(*this));
  connect(this, &QListWidget::itemClicked, this, [this] { ApplyListSelection(); });
}

TLocaleListBox::~TLocaleListBox() { set_localiser(nullptr); }

void TLocaleListBox::set_localiser(TLocaliser* value) {
  if (value == FLocaliser) return;
  if (FLocaliser) FLocaliser->UnregisterLanguageChoice(this);
  FLocaliser = value;
  if (FLocaliser) FLocaliser->RegisterLanguageChoice(this);
}

void TLocaleListBox::set_flag_margin(int value) {
  FFlagMargin = std::clamp(value, 0, std::max(0, (kItemHeight - 12) / 2));
}

TLocale_file* TLocaleListBox::FileOf(int row) const {
  if (!FLocaliser || row < 0 || row >= count()) return nullptr;
  const quintptr stored = item(row)->data(kFileRole).value<quintptr>();
  for (int i = 0; i < FLocaliser->locale_files.Count(); ++i) {
    TLocale_file& file = FLocaliser->locale_files.Items(i);
    if (reinterpret_cast<quintptr>(&file) == stored) return &file;
  }
  return nullptr;
}

void TLocaleListBox::ApplyListSelection() {
  if (!FLocaliser || FdontUpdate) return;
  FdontUpdate = true;
  TLocale_file* chosen = FileOf(currentRow());
  if (chosen) FLocaliser->set_selected(chosen);
  if (FLocaliser && FLocaliser->selected() != chosen) {
    // The change was refused: the localiser's choice is shown again.
    int row = -1;
    for (int i = 0; i < count(); ++i) {
      if (FileOf(i) == FLocaliser->selected()) row = i;
    }
    setCurrentRow(row);
  }
  FdontUpdate = false;
}
