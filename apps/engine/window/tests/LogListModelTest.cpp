#include "apps/engine/window/LogListModel.h"

#include <gtest/gtest.h>

#include "foundation/log/Log.h"

namespace {

QStringList Column(const TLogListModel& m, int column) {
  QStringList texts;
  for (int r = 0; r < m.rowCount(); ++r) texts << m.data(m.index(r, column), Qt::DisplayRole).toString();
  return texts;
}

TEST(TLogListModel, RowsFollowTheLogSortedAndIconed) {
  TCustomLog log;
  log.Start();
  log.Clear();  // without the session line
  log.AddLog(LK_INFO, "b first");
  TLogListModel model(log);
  EXPECT_EQ(model.rowCount(), 1);
  log.AddLog(LK_ERROR, "C second");
  log.AddLog(LK_WARNING, "a third");
  model.Refresh();
  model.sort(0, Qt::DescendingOrder);  // newest on top
  EXPECT_EQ(Column(model, 1), QStringList({"a third", "C second", "b first"}));
  log.AddLog(LK_CRITICAL, "d fourth");
  model.Refresh();  // a new line takes its sorted place
  EXPECT_EQ(Column(model, 1).first(), "d fourth");
  model.sort(0, Qt::AscendingOrder);
  EXPECT_EQ(Column(model, 1), QStringList({"b first", "C second", "a third", "d fourth"}));
  model.sort(1, Qt::AscendingOrder);  // text without regard to case
  EXPECT_EQ(Column(model, 1), QStringList({"a third", "b first", "C second", "d fourth"}));
  EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Time");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Description");
  EXPECT_FALSE(model.data(model.index(0, 0), Qt::DecorationRole).isNull());
  EXPECT_TRUE(model.AllRowsText().contains("\tC second"));
  log.Clear();
  model.Refresh();
  EXPECT_EQ(model.rowCount(), 0);
}

TEST(TLogListModel, KindIcons) {
  const std::pair<TLog_Kind, int> cases[] = {{LK_INFO, 0}, {LK_VERBOSE, 0}, {LK_IMPORTANT, 1}, {LK_WARNING, 1},
                                             {LK_HINT, 0}, {LK_ERROR, 2},   {LK_CRITICAL, 3},  {LK_DBG_1, 0}};
  for (const auto& [kind, icon] : cases) EXPECT_EQ(TLogListModel::KindIcon(kind), icon) << int(kind);
}

}  // namespace
