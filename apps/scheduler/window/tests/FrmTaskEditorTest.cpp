// The editor window's controls carry the task's values both ways: a weekly task set
// in the controls and saved with OK shows the same controls when it is opened again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>

#include "apps/scheduler/core/TaskFolder.h"
#include "apps/scheduler/core/tests/SchedulerTestSupport.h"
#include "apps/scheduler/window/FrmTaskEditor.h"

using namespace fenwix::platform::schedule;
using namespace scheduler_test;

TEST(FrmTaskEditor, WeeklyTaskReopensAsSaved) {
  std::vector<std::string> log;
  WorkItemService service(WorkItemStore(Q(fenwix::test::MakeTempDir("jobs") / "jobs")),
                          std::make_unique<FakeBackend>(&log));
  FakeWriters writers;
  TFrmTaskEditor form;
  TTaskEditor editor(form, service, writers, QStringLiteral("/opt/fenwix/Scheduler"));
  form.SetEditor(editor);
  const auto items = fenwix::test::MakeTempDir("items");
  fenwix::test::WriteFile(items / "a.txt", "a");
  ASSERT_TRUE(editor.LoadFile({}, QDateTime::currentDateTime()));
  ASSERT_TRUE(editor.AddItem(Q(items / "a.txt")));
  form.ShowValues();
  form.edName->setText(QStringLiteral("Weekly"));
  form.cbScheduleType->setCurrentIndex(TScheduleChoice::Weekly);
  form.seWeekInterval->setValue(2);
  form.DayBoxes[0]->setChecked(true);  // Monday
  form.DayBoxes[4]->setChecked(true);  // Friday
  form.dtpTime->setTime(QTime(21, 30));
  form.cbWriter->setCurrentIndex(1);
  form.cbSpeed->setCurrentIndex(form.cbSpeed->findText(QStringLiteral("8x")));
  form.cbMultisession->setChecked(true);
  EXPECT_TRUE(form.lbScheduleStr->text().contains("every 2 weeks")) << form.lbScheduleStr->text().toStdString();
  form.btnOk->click();
  ASSERT_EQ(form.result(), QDialog::Accepted);

  TFrmTaskEditor again;
  TTaskEditor reopened(again, service, writers, QStringLiteral("/opt/fenwix/Scheduler"));
  again.SetEditor(reopened);
  ASSERT_TRUE(reopened.LoadFile(TaskFileOf(QStringLiteral("Weekly")), QDateTime::currentDateTime()));
  again.ShowValues();
  EXPECT_EQ(again.edName->text(), "Weekly");
  EXPECT_EQ(again.cbScheduleType->currentIndex(), TScheduleChoice::Weekly);
  EXPECT_EQ(again.seWeekInterval->value(), 2);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(again.DayBoxes[i]->isChecked(), i == 0 || i == 4) << i;
  EXPECT_EQ(again.dtpTime->time(), QTime(21, 30));
  EXPECT_EQ(again.cbWriter->currentData().toChar(), QChar(u'F'));
  EXPECT_EQ(again.cbSpeed->currentText(), "8x");
  EXPECT_TRUE(again.cbMultisession->isChecked());
  EXPECT_EQ(again.lxItems->count(), 1);
}
