// The task editor: OK's checks in their order, a task saved with its work item, a
// rename, failures that keep what was there, and Delete that keeps a task whose work
// item stays.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <deque>

#include "apps/scheduler/core/SchedulerMain.h"
#include "apps/scheduler/core/TaskFile.h"
#include "apps/scheduler/core/TaskFolder.h"
#include "apps/scheduler/core/tests/SchedulerTestSupport.h"

namespace fs = std::filesystem;
using namespace fenwix::platform::schedule;
using namespace scheduler_test;

namespace {

// Records each message as page number, control name and text, so one comparison checks the
// wording, the place and the order.
struct FakeEditorView : ITaskEditorView {
  std::vector<std::string> shown;
  std::deque<bool> answers;
  void Warn(TEditorPage page, const QString& control, const QString& text) override {
    shown.push_back("warn " + std::to_string(int(page)) + " " + control.toStdString() + ": " + text.toStdString());
  }
  bool AskYesNo(TEditorPage page, const QString& control, const QString& text) override {
    shown.push_back("ask " + std::to_string(int(page)) + " " + control.toStdString() + ": " + text.toStdString());
    // Each queued answer serves one question. With none left the answer is No, so a test must
    // queue every Yes it wants.
    const bool a = !answers.empty() && answers.front();
    if (!answers.empty()) answers.pop_front();
    return a;
  }
  void ShowError(const QString& text) override { shown.push_back("error: " + text.toStdString()); }
  void ShowCounts(const TItemCounts&) override {}
};

// Says Yes to questions by default and keeps the rows from the latest ShowRows call, which lets a
// test see what the list shows now.
struct FakeMainView : ISchedulerMainView {
  std::vector<std::string> shown;
  std::vector<TTaskRow> rows;
  bool answer = true;
  void ShowError(const QString& text) override { shown.push_back("error: " + text.toStdString()); }
  void ShowWarning(const QString& text) override { shown.push_back("warning: " + text.toStdString()); }
  bool AskYesNo(const QString& text) override {
    shown.push_back("ask: " + text.toStdString());
    return answer;
  }
  bool ExecuteEditor(bool) override { return false; }
  void ShowRows(const std::vector<TTaskRow>& r) override { rows = r; }
};

// Members are destroyed in reverse order, so the order here matters: the editor goes before the
// view, writers and service it refers to, and the log outlives the backend that writes to it.
struct EditorFixture {
  std::vector<std::string> backendLog;
  // Points into the backend that the service owns; tests use it to switch failures on and off.
  FakeBackend* backend = nullptr;
  std::unique_ptr<WorkItemService> service;
  FakeWriters writers;
  FakeEditorView view;
  std::unique_ptr<TTaskEditor> editor;
  fs::path items = fenwix::test::MakeTempDir("items");
  // Thirty seconds past the minute, so that a start at 12:00 already counts as past.
  const QDateTime now{QDate(2026, 12, 16), QTime(12, 0, 30)};

  EditorFixture() {
    auto b = std::make_unique<FakeBackend>(&backendLog);
    // Taken before the move below, which leaves b empty.
    backend = b.get();
    service =
        std::make_unique<WorkItemService>(WorkItemStore(Q(fenwix::test::MakeTempDir("jobs") / "jobs")), std::move(b));
    editor = std::make_unique<TTaskEditor>(view, *service, writers, QStringLiteral("/opt/fenwix/Scheduler"));
    fenwix::test::WriteFile(items / "Data/x", "x");
    fenwix::test::WriteFile(items / "a.txt", "a");
  }
  // A new task named name with one item, ready for OK.
  void NewTask(const QString& name) {
    // An empty file name starts a new task. A failed ASSERT returns from this helper alone, not
    // from the test that called it.
    ASSERT_TRUE(editor->LoadFile({}, now));
    editor->Name = name;
    ASSERT_TRUE(editor->AddItem(Q(items / "Data")));
  }
};

}  // namespace

// Everything is wrong at the start, then one fault is mended at a time, so that each OK stops at
// the next check: items, week days, past date, writer.
TEST(TaskEditor, OkChecksInOrder) {
  EditorFixture f;
  ASSERT_TRUE(f.editor->LoadFile({}, f.now));
  EXPECT_EQ(f.editor->TaskId().size(), 15);
  f.editor->Name = QStringLiteral("Photos");
  f.editor->Schedule.ScheduleType = TScheduleChoice::Weekly;
  f.editor->Schedule.WeekDays = 0;
  f.editor->Schedule.OnceDate = f.now.date();
  // Zero stands for no writer chosen. It is the last check, so its warning comes only once the
  // others pass.
  f.editor->Writer = 0;
  EXPECT_FALSE(f.editor->Ok(f.now));
  ASSERT_TRUE(f.editor->AddItem(Q(f.items / "a.txt")));
  // A path that doesn't exist is turned down by the return value alone; the expected list below
  // has no message for it.
  EXPECT_FALSE(f.editor->AddItem(Q(f.items / "missing")));
  EXPECT_FALSE(f.editor->Ok(f.now));
  f.editor->Schedule.ScheduleType = TScheduleChoice::Once;
  f.editor->Schedule.Time = QTime(12, 0);  // the current minute
  EXPECT_FALSE(f.editor->Ok(f.now));       // answered No
  // A single Yes, which carries the next OK past the date question and on to the writer check.
  f.view.answers = {true};
  EXPECT_FALSE(f.editor->Ok(f.now));
  // Expected twice, because the question is asked again at each OK: first answered No, then Yes.
  const std::string past =
      "ask 1 dpOnceDate: The scheduled date/time is in the past, therefore this task will never run. Do you still want "
      "to continue?";
  const std::vector<std::string> expected = {
      "warn 0 lxItems: Please specify at least one item to backup.",
      "warn 1 cbMonday: Invalid weekly schedule. Make sure to select at least one day.", past, past,
      "warn 2 cbWriter: Please select a writer."};
  EXPECT_EQ(f.view.shown, expected);
  EXPECT_TRUE(f.backendLog.empty()) << "nothing is saved before the checks pass";
}

TEST(TaskEditor, SaveWritesTheWorkItemAndTheFile) {
  EditorFixture f;
  f.NewTask(QStringLiteral("Photos"));
  f.editor->Writer = 'F';
  ASSERT_TRUE(f.editor->Ok(f.now)) << (f.view.shown.empty() ? "" : f.view.shown.back());
  const QString id = f.editor->TaskId();
  const QString file = TaskFileOf(QStringLiteral("Photos"));
  EXPECT_EQ(f.editor->FileName(), file);
  QString error;
  // Read back through the service rather than from the editor, to check what was really stored.
  const auto item = f.service->Load(id, error);
  ASSERT_TRUE(item) << error.toStdString();
  EXPECT_EQ(item->application, "/opt/fenwix/Scheduler");
  // The work item starts the Scheduler with /runtask and the task's file, so the path in it must
  // follow the task through a rename.
  EXPECT_EQ(item->arguments, (QStringList{"/runtask", file}));
  EXPECT_EQ(item->comment, "Photos");
  const auto task = TTaskFileReader::Read(file, error);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->TaskId, id);
  EXPECT_EQ(task->Writer, "F");
  EXPECT_EQ(task->Items, QStringList{Q(f.items / "Data")});

  // Renamed: the new file, the work item pointing at it, the old file gone.
  ASSERT_TRUE(f.editor->LoadFile(file, f.now));
  // The id comes from the file and survives the rename. That is why the same work item can be
  // looked up under it afterwards.
  EXPECT_EQ(f.editor->TaskId(), id);
  f.editor->Name = QStringLiteral("Pictures");
  ASSERT_TRUE(f.editor->Ok(f.now));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(QFile::exists(TaskFileOf(QStringLiteral("Pictures"))));
  // Argument 0 is /runtask and argument 1 the file.
  EXPECT_EQ(f.service->Load(id, error)->arguments.value(1), TaskFileOf(QStringLiteral("Pictures")));
}

TEST(TaskEditor, FailuresKeepWhatWasThere) {
  EditorFixture f;
  f.NewTask(QStringLiteral("Keep"));
  ASSERT_TRUE(f.editor->Ok(f.now));
  const QString file = f.editor->FileName();
  // The bytes before any failure; both the failed save and the refused duplicate below must leave
  // them as they are.
  const std::string before = fenwix::test::ReadFile(file.toStdString());

  // The work item cannot be saved: the task file keeps its content.
  ASSERT_TRUE(f.editor->LoadFile(file, f.now));
  // A visible change, so that a file written in spite of the failure would differ from the earlier
  // bytes.
  f.editor->DiscLabel = QStringLiteral("CHANGED");
  f.backend->failInstall = true;
  EXPECT_FALSE(f.editor->Ok(f.now));
  EXPECT_EQ(fenwix::test::ReadFile(file.toStdString()), before);
  // The backend's own error text reaches the user.
  EXPECT_EQ(f.view.shown.back(), "error: no timers today");
  QString error;
  EXPECT_TRUE(f.service->Load(f.editor->TaskId(), error)) << "the old item stays";

  // Names that lead out of the task folder, and one another task has.
  f.backend->failInstall = false;
  // One name with a path separator, one that is itself a folder reference, and one with a line
  // break; each gets the same warning.
  for (const QString& name : {QStringLiteral("../evil"), QStringLiteral(".."), QStringLiteral("a\nb")}) {
    f.NewTask(name);
    EXPECT_FALSE(f.editor->Ok(f.now)) << name.toStdString();
    EXPECT_EQ(f.view.shown.back(), "warn 0 edName: The task name cannot be used as a file name.");
  }
  // A new task, not the loaded one, so "Keep" belongs to somebody else and saving would overwrite
  // that file.
  f.NewTask(QStringLiteral("Keep"));
  EXPECT_FALSE(f.editor->Ok(f.now));
  EXPECT_EQ(f.view.shown.back(), "warn 0 edName: A task with this name exists already.");
  EXPECT_EQ(fenwix::test::ReadFile(file.toStdString()), before);
}

TEST(TaskEditor, MissingItemsOnLoad) {
  EditorFixture f;
  f.NewTask(QStringLiteral("Gone"));
  ASSERT_TRUE(f.editor->AddItem(Q(f.items / "a.txt")));
  ASSERT_TRUE(f.editor->Ok(f.now));
  // The task file still lists this folder, so each load below finds it missing and asks about it.
  fs::remove_all(f.items / "Data");
  f.view.answers = {false};
  ASSERT_TRUE(f.editor->LoadFile(f.editor->FileName(), f.now));
  EXPECT_EQ(f.editor->Items.size(), 2) << "No keeps the item";
  // Loading again starts from the file, which neither load changes. The same question therefore
  // comes back and can be answered Yes.
  f.view.answers = {true};
  ASSERT_TRUE(f.editor->LoadFile(f.editor->FileName(), f.now));
  EXPECT_EQ(f.editor->Items, QStringList{Q(f.items / "a.txt")}) << "Yes drops it";
  // Has a valid item list, so that the missing id is the one thing wrong with it.
  const auto file = WriteTask(fs::path(GetTasksFolder().toStdString()) / "NoId.bst", "[Data]\nN=1\nItem0=/tmp\n");
  EXPECT_FALSE(f.editor->LoadFile(Q(file), f.now));
  EXPECT_EQ(f.view.shown.back(), "error: Error loading task file \"NoId\": No TaskId");
}

TEST(SchedulerMain, DeleteKeepsTheTaskWhenItsWorkItemStays) {
  EditorFixture f;
  f.NewTask(QStringLiteral("Stay"));
  ASSERT_TRUE(f.editor->Ok(f.now));
  FakeMainView view;
  // Shares the service with the editor, so a task saved by the editor shows up here after Refresh.
  TSchedulerMain main(view, f.view, *f.service, f.writers, QStringLiteral("/opt/fenwix/Scheduler"));
  main.Refresh();
  ASSERT_EQ(view.rows.size(), 1u);
  EXPECT_EQ(view.rows[0].Name, "Stay");
  f.backend->failUninstall = true;
  main.Delete(0);
  EXPECT_TRUE(QFile::exists(f.editor->FileName()));
  // The row stays too, so the user can try again; the second Delete below uses the same index.
  EXPECT_EQ(view.rows.size(), 1u);
  EXPECT_TRUE(view.shown.back().find("could not be deleted, so the task is kept") != std::string::npos)
      << view.shown.back();
  f.backend->failUninstall = false;
  main.Delete(0);
  EXPECT_FALSE(QFile::exists(f.editor->FileName()));
  // There was no Refresh in between: Delete itself has the rows shown anew.
  EXPECT_TRUE(view.rows.empty());
  // A task whose work item was deleted outside the Scheduler gets no row.
  f.NewTask(QStringLiteral("Orphan"));
  ASSERT_TRUE(f.editor->Ok(f.now));
  QString error;
  // Goes straight to the store, past the Delete that would also remove the task file.
  ASSERT_TRUE(f.service->Store().Remove(f.editor->TaskId(), error));
  main.Refresh();
  EXPECT_TRUE(view.rows.empty());
}
