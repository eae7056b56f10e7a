// A task's run: the list it writes, the arguments Tarvex gets, and every refusal,
// which starts nothing and leaves the run count as it was; a run Tarvex ends without
// writing the backup counts for nothing either.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>

#include "apps/manager/project/ProjectFileText.h"
#include "apps/scheduler/core/TaskFile.h"
#include "apps/scheduler/core/TaskRun.h"
#include "apps/scheduler/core/tests/SchedulerTestSupport.h"

namespace fs = std::filesystem;
using namespace scheduler_test;

namespace {

// One start as the fake runner saw it, with the list's content as it was at that moment.
struct Started {
  QString program;
  QStringList args;
  QByteArray list;
};

// Builds runs whose start of Tarvex is faked: the start is recorded and the fixture decides how it
// ends. The callbacks hold a pointer to the fixture, so it must outlive each run it makes.
struct RunFixture {
  fs::path dir = fenwix::test::MakeTempDir("run");
  FakeWriters writers;
  std::vector<Started> started;
  bool running = false;
  bool startWorks = true;
  TEngineEnd end;  // how the started Tarvex ends

  TTaskRun MakeRun(const QString& program = QStringLiteral("/opt/fenwix/Tarvex")) {
    TTaskRunContext c;
    c.Writers = &writers;
    c.Today = QDate(2011, 7, 5);
    c.WritingProgram = program;
    c.WritingProgramRunning = [this] { return running; };
    c.Run = [this](const QString& p, const QStringList& a) -> std::optional<TEngineEnd> {
      // The first argument is manager_fl= followed by the list's path; cutting off the prefix
      // leaves the file to read.
      QFile list(a.value(0).mid(QStringLiteral("manager_fl=").size()));
      list.open(QIODevice::ReadOnly);
      started.push_back({p, a, list.readAll()});
      // No value means the program could not be started, which differs from one that ran and ended
      // badly. The attempt has been recorded by then.
      if (!startWorks) return std::nullopt;
      return end;
    };
    fs::create_directories(dir / "lists");
    c.ListFolder = Q(dir / "lists");
    return TTaskRun(std::move(c));
  }
  // Writes a task with a run count of 4, so that a counted run shows as 5 and a refused one stays
  // at 4. Unless the caller gives its own items, the middle one of three is missing on disk.
  fs::path Task(const std::string& destination, const std::string& items = "") {
    fenwix::test::WriteFile(dir / "Data/a.txt", "a");
    fenwix::test::WriteFile(dir / "Photos/p.jpg", "p");
    const std::string data = items.empty()
                                 ? "N=3\nItem0=" + (dir / "Photos").string() + "\nItem1=" + (dir / "gone").string() +
                                       "\nItem2=" + (dir / "Data/a.txt").string() + "\n"
                                 : items;
    return WriteTask(dir / "Task.bst", "[Data]\nTaskId=0B7B4E7D0E1A2F3\n" + data + destination + "[Stats]\nNb=4\n");
  }
  // Reads the file afresh each time, because the count is kept there and not in the run.
  int Nb() { return TTaskFileReader::Parse(QByteArray::fromStdString(fenwix::test::ReadFile(dir / "Task.bst"))).Nb; }
};

// The writer letter is in lower case on purpose: Tarvex must get E.
const std::string kDestination = "[Destination]\nWriter=e\nSpeed=16x\nDiscLabel=BACKUP\nMultisession=1\n";

}  // namespace

TEST(TaskRun, ListLines) {
  const fs::path dir = fenwix::test::MakeTempDir("items");
  fenwix::test::WriteFile(dir / "Data/x", "x");
  fenwix::test::WriteFile(dir / "a.txt", "a");
  const QStringList items{Q(dir / "Data"), QStringLiteral("/"), Q(dir / "a.txt"), Q(dir / "missing"),
                          QStringLiteral("rel")};
  const QDate day(2011, 7, 5);
  // With the date wanted, a folder's line gives path and name, the name led by 20110705_. The root
  // has no name, so the date stands alone. A plain file is just its path, and the missing and the
  // relative item are left out.
  EXPECT_EQ(TTaskRun::ListLines(items, true, day),
            (QStringList{Q(dir / "Data") + "\t\t20110705_Data", "/\t\t20110705_", Q(dir / "a.txt")}));
  EXPECT_EQ(TTaskRun::ListLines(items, false, day), (QStringList{Q(dir / "Data") + "\t\tData", "/", Q(dir / "a.txt")}));
  // A folder named with a list's field separators stays one field.
  fenwix::test::WriteFile(dir / "a|b\tc/x", "x");
  // The two TABs are the separators themselves, so none from the folder's name got through.
  EXPECT_EQ(TTaskRun::ListLines({Q(dir / "a|b\tc")}, false, day).value(0).count(QLatin1Char('\t')), 2);
}

TEST(TaskRun, StartsTarvexWithItsOwnListAndCountsTheRun) {
  RunFixture f;
  const fs::path task = f.Task(kDestination);
  TTaskRun run = f.MakeRun();
  ASSERT_EQ(run.Run(Q(task)), TRunResult::Written) << run.Message().toStdString();
  ASSERT_EQ(f.started.size(), 1u);
  const QString list = run.ListFile();
  EXPECT_EQ(f.started[0].program, "/opt/fenwix/Tarvex");
  // Each value is an argument of its own, and the list comes first, where the fake runner looks
  // for it.
  EXPECT_EQ(f.started[0].args, (QStringList{"manager_fl=" + list, "/WriteDevice=E", "/WriteSpeed=16x",
                                            "/VolumeName=BACKUP", "/Multi", "-answers=/dev/null"}));
  // The settings lead the list as lines starting with ";", then come the items. The missing "gone"
  // is skipped without failing the run, and Multisession=1 gives policy 4 where a task without it
  // gets 5.
  EXPECT_EQ(DecodeProjectFileText(f.started[0].list),
            (QStringList{";type=0", ";MultisessionDiscPolicy=4", ";writedevice=E", ";writespeed=16x",
                         Q(f.dir / "Photos") + "\t\tPhotos", Q(f.dir / "Data/a.txt")}));
  EXPECT_EQ(f.Nb(), 5);
  struct stat st {};
  // lstat doesn't follow links, so the mode is that of the list itself.
  ASSERT_EQ(::lstat(QFile::encodeName(list).constData(), &st), 0);
  // The mask drops the file type bits; what is left must be read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second run at the same moment gets a list of its own.
  TTaskRun second = f.MakeRun();
  // Both runs have the same date and task, so neither can be what keeps the list names apart.
  ASSERT_EQ(second.Run(Q(task)), TRunResult::Written);
  EXPECT_NE(second.ListFile(), list);
  EXPECT_TRUE(QFile::exists(list));
  EXPECT_EQ(f.Nb(), 6);
}

TEST(TaskRun, DefaultsWithoutMultisessionOrSpeed) {
  RunFixture f;
  TTaskRun run = f.MakeRun();
  ASSERT_EQ(run.Run(Q(f.Task("[Destination]\nWriter=F\n"))), TRunResult::Written) << run.Message().toStdString();
  // The list's path changes from run to run and is skipped. A missing speed becomes MAX, a missing
  // label BACKUP, and /Multi is left out.
  EXPECT_EQ(f.started[0].args.mid(1),
            (QStringList{"/WriteDevice=F", "/WriteSpeed=MAX", "/VolumeName=BACKUP", "-answers=/dev/null"}));
  EXPECT_TRUE(DecodeProjectFileText(f.started[0].list).contains(";MultisessionDiscPolicy=5"));
}

// Values a task file could use to add switches reach Tarvex as data, or are refused.
TEST(TaskRun, HostileValuesAreDataOrRefused) {
  RunFixture f;
  TTaskRun run = f.MakeRun();
  ASSERT_EQ(run.Run(Q(f.Task("[Destination]\nWriter=E\nSpeed=8x\nDiscLabel=B\" /datafl=\"/etc/passwd\n"))),
            TRunResult::Written);
  // List, device, speed, label and answers make five. A sixth would mean the quote in the label
  // had split it into a further switch.
  EXPECT_EQ(f.started[0].args.size(), 5);
  EXPECT_EQ(f.started[0].args[3], "/VolumeName=B\" /datafl=\"/etc/passwd");

  // Unlike the label, a speed has a fixed form, so anything after 16x is refused, even a single
  // quote.
  const std::vector<std::pair<std::string, TRunResult>> refused = {
      {"[Destination]\nWriter=E\nSpeed=16x /datafl=/etc/passwd\n", TRunResult::BadSpeed},
      {"[Destination]\nWriter=E\nSpeed=16x\"\n", TRunResult::BadSpeed},
  };
  for (const auto& [destination, result] : refused) {
    // A fixture for each row, so that an earlier start or count can't blur the check.
    RunFixture g;
    TTaskRun r = g.MakeRun();
    EXPECT_EQ(r.Run(Q(g.Task(destination))), result) << destination;
    EXPECT_TRUE(g.started.empty()) << destination;
    EXPECT_EQ(g.Nb(), 4) << destination;
  }
  // A TAB in an item path; a newline cannot get into an INI value, it ends the line.
  RunFixture g;
  // The file really exists, so the refusal comes from the TAB and not from a missing item.
  fenwix::test::WriteFile(g.dir / "a\tb", "x");
  TTaskRun r = g.MakeRun();
  EXPECT_EQ(r.Run(Q(g.Task(kDestination, "N=1\nItem0=" + (g.dir / "a\tb").string() + "\n"))), TRunResult::BadTaskFile);
  EXPECT_TRUE(g.started.empty());
}

TEST(TaskRun, RefusalsStartNothing) {
  // The last two fields have defaults, so that a row names them only when its refusal depends on
  // them.
  struct Case {
    const char* what;
    std::string destination, items;
    TRunResult result;
    bool running = false;
    QString program = QStringLiteral("/opt/fenwix/Tarvex");
  };
  // N must be above zero and each item up to N present and filled in: N=3 without Item1 is
  // refused, not read as two items. Q is refused because the fake writers are E and F.
  const std::vector<Case> cases = {
      {"N is 0", kDestination, "N=0\nItem0=/tmp\n", TRunResult::BadTaskFile},
      {"Item1 missing", kDestination, "N=3\nItem0=/tmp\nItem2=/tmp\n", TRunResult::BadTaskFile},
      {"Item1 empty", kDestination, "N=2\nItem0=/tmp\nItem1=\n", TRunResult::BadTaskFile},
      {"no Destination: writer *", "", "", TRunResult::WriterMissing},
      {"an unknown letter", "[Destination]\nWriter=Q\n", "", TRunResult::WriterMissing},
      {"no writing program", kDestination, "", TRunResult::NoWritingProgram, false, QString()},
      {"a writing program runs", kDestination, "", TRunResult::WriterBusy, true},
  };
  for (const Case& c : cases) {
    RunFixture f;
    f.running = c.running;
    TTaskRun run = f.MakeRun(c.program);
    EXPECT_EQ(run.Run(Q(f.Task(c.destination, c.items))), c.result) << c.what;
    EXPECT_TRUE(f.started.empty()) << c.what;
    EXPECT_EQ(f.Nb(), 4) << c.what;
    // Refusing has to happen before the list is written, or the list has to be removed again.
    EXPECT_TRUE(QDir(Q(f.dir / "lists")).isEmpty()) << c.what << ": a refused run leaves no list";
  }
  // The writer letter "*" names no drive, and the message says which letter.
  RunFixture g;
  TTaskRun run = g.MakeRun();
  run.Run(Q(g.Task("")));
  EXPECT_EQ(run.Message(), "Writing device * is not available.");
  // A start that fails leaves no list behind and no count.
  RunFixture h;
  // The fake still reads the list before it reports the failure, so this run did write one and
  // must clear it away.
  h.startWorks = false;
  EXPECT_EQ(h.MakeRun().Run(Q(h.Task(kDestination))), TRunResult::StartFailed);
  EXPECT_TRUE(QDir(Q(h.dir / "lists")).isEmpty());
  EXPECT_EQ(h.Nb(), 4);
}

// Tarvex started but wrote nothing (no disc, a write error): the run is no backup. Its
// exit code and Tarvex's reason are the run's; the count stays.
TEST(TaskRun, ABackupTarvexDidNotWriteIsAFailure) {
  // Tarvex's own reason is used when there is one; with an empty reason the message falls back to
  // the exit code.
  for (const auto& [problem, message] :
       {std::pair{QStringLiteral("No media in the selected writer"),
                  QStringLiteral("The backup was not written: No media in the selected writer")},
        std::pair{QString(), QStringLiteral("The backup was not written: Tarvex ended with exit code 2")}}) {
    RunFixture f;
    f.end = {2, problem};
    TTaskRun run = f.MakeRun();
    EXPECT_EQ(run.Run(Q(f.Task(kDestination))), TRunResult::WriteFailed);
    EXPECT_EQ(run.EngineExitCode(), 2);
    EXPECT_EQ(run.Message(), message);
    // Unlike a refusal, Tarvex was started here, yet the count stays at 4.
    EXPECT_EQ(f.started.size(), 1u);
    EXPECT_EQ(f.Nb(), 4);
  }
}

// The real runner: the program's exit code and the last line of its standard error.
TEST(TaskRun, TheRunnerWaitsForTheEndAndKeepsTheLastProblem) {
  // The shell writes two lines to standard error and ends with 3. The second line alone is kept,
  // without its line break.
  const auto end = RunEngineToItsEnd(
      QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo first >&2; echo 'no disc' >&2; exit 3")});
  ASSERT_TRUE(end);
  EXPECT_EQ(end->ExitCode, 3);
  EXPECT_EQ(end->Problem, QStringLiteral("no disc"));
  // A program that can't be started gives no result at all, rather than an exit code.
  EXPECT_FALSE(RunEngineToItsEnd(QStringLiteral("/nonexistent/Tarvex"), {}));
}

TEST(TaskRun, TaskFileOthersCanWriteIsRefused) {
  RunFixture f;
  const fs::path task = f.Task(kDestination);
  // The file was private until now, so this one added permission is what gets it refused.
  fs::permissions(task, fs::perms::group_write, fs::perm_options::add);
  TTaskRun run = f.MakeRun();
  EXPECT_EQ(run.Run(Q(task)), TRunResult::BadTaskFile);
  EXPECT_TRUE(run.Message().contains("other users can change the file")) << run.Message().toStdString();
  EXPECT_TRUE(f.started.empty());
  const fs::path link = f.dir / "link.bst";
  // Taken back first, so that the link is the only reason left for the refusal below.
  fs::permissions(task, fs::perms::group_write, fs::perm_options::remove);
  fs::create_symlink(task, link);
  EXPECT_EQ(f.MakeRun().Run(Q(link)), TRunResult::BadTaskFile) << "a link is not the task's own file";
}
