#include "foundation/controls/CollectionProps.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>

#include "foundation/controls/PropMakers.h"

namespace {

using Props = std::vector<TPublishedProp>;

TPublishedProp MakeCollection(const QString& name, std::function<int()> count, std::function<Props(int)> itemProps) {
  TPublishedProp p = Make(name, TPublishedKind::Class, [count] { return QVariant(count()); }, {});
  p.Object = TPublishedObject::Collection;
  p.CountOf = std::move(count);
  p.ItemPropsOf = std::move(itemProps);
  return p;
}

TPublishedProp WidthProp(std::function<int()> get, std::function<void(int)> set) {
  return MakeInt(QStringLiteral("Width"), std::move(get), [set = std::move(set)](int width) {
    if (width < 0) return false;
    set(width);
    return true;
  });
}

Props TreeColumn(QTreeWidget* tree, int i) {
  return {MakeString(
              QStringLiteral("Caption"), [tree, i] { return tree->headerItem()->text(i); },
              [tree, i](const QString& t) { tree->headerItem()->setText(i, t); }),
          WidthProp([tree, i] { return tree->columnWidth(i); }, [tree, i](int w) { tree->setColumnWidth(i, w); })};
}

Props TableColumn(QTableWidget* table, int i) {
  return {MakeString(
              QStringLiteral("Caption"),
              [table, i] {
                const QTableWidgetItem* item = table->horizontalHeaderItem(i);
                return item ? item->text() : QString();
              },
              [table, i](const QString& t) {
                if (QTableWidgetItem* item = table->horizontalHeaderItem(i)) {
                  item->setText(t);
                } else {
                  table->setHorizontalHeaderItem(i, new QTableWidgetItem(t));  // the table owns it
                }
              }),
          WidthProp([table, i] { return table->columnWidth(i); }, [table, i](int w) { table->setColumnWidth(i, w); })};
}

// The status bar's panels are the labels placed on it, in the order they were added.
QList<QLabel*> Panels(QStatusBar* bar) { return bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly); }

Props Panel(QStatusBar* bar, int i) {
  QPointer<QLabel> label = Panels(bar).value(i);
  if (!label) return {};
  return {MakeString(
              QStringLiteral("Text"), [label] { return label ? label->text() : QString(); },
              [label](const QString& t) {
                if (label) label->setText(t);
              }),
          WidthProp([label] { return label ? label->width() : 0; },
                    [label](int w) {
                      if (label) label->setFixedWidth(w);
                    })};
}

Props ListItem(QListWidget* list, int i) {
  return {MakeString(
              QStringLiteral("Caption"), [list, i] { return list->item(i)->text(); },
              [list, i](const QString& t) { list->item(i)->setText(t); }),
          MakeString(
              QStringLiteral("Hint"), [list, i] { return list->item(i)->toolTip(); },
              [list, i](const QString& t) { list->item(i)->setToolTip(t); })};
}

Props ComboItem(QComboBox* combo, int i) {
  return {MakeString(
              QStringLiteral("Caption"), [combo, i] { return combo->itemText(i); },
              [combo, i](const QString& t) { combo->setItemText(i, t); }),
          MakeString(
              QStringLiteral("Hint"), [combo, i] { return combo->itemData(i, Qt::ToolTipRole).toString(); },
              [combo, i](const QString& t) { combo->setItemData(i, t, Qt::ToolTipRole); })};
}

}  // namespace

void AddCollectionProps(QWidget* w, Props& props) {
  const QString columns = QStringLiteral("Columns");
  if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
    props.push_back(MakeCollection(
        columns, [tree] { return tree->columnCount(); }, [tree](int i) { return TreeColumn(tree, i); }));
  } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
    props.push_back(MakeCollection(
        columns, [table] { return table->columnCount(); }, [table](int i) { return TableColumn(table, i); }));
  } else if (auto* bar = qobject_cast<QStatusBar*>(w)) {
    props.push_back(MakeCollection(
        QStringLiteral("Panels"), [bar] { return static_cast<int>(Panels(bar).size()); },
        [bar](int i) { return Panel(bar, i); }));
  } else if (auto* list = qobject_cast<QListWidget*>(w)) {
    props.push_back(MakeCollection(
        QStringLiteral("ItemsEx"), [list] { return list->count(); }, [list](int i) { return ListItem(list, i); }));
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    props.push_back(MakeCollection(
        QStringLiteral("ItemsEx"), [combo] { return combo->count(); }, [combo](int i) { return ComboItem(combo, i); }));
  }
}
