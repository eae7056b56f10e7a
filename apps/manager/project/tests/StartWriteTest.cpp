#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <thread>

#include "apps/manager/project/HandOffList.h"
#include "apps/manager/project/ProjectFileText.h"
#include "apps/manager/project/tests/ProjectTestSupport.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestEnvironment.h"

using namespace projecttest;

namespace {

int ModeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

QStringList ListLines(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? DecodeProjectFileText(f.readAll()) : QStringList{};
}

void SetInstallFolder(const fs::path& folder) {
  fenwix::platform::Registry reg(fenwix::platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Qel"), true));
  reg.WriteString(QStringLiteral("Fenwix"), Q(folder));
}

class StartWrite : public ProjectFixture {
 protected:
  StartWrite() {
    project->SetProjectMode(PROJECT_KIND_DATA);
    MakeFile(dir / "src/a.txt", "a");
    EXPECT_NE(project->RootDir().AddEntry(Q(dir / "src/a.txt"), {}), nullptr);
  }
  // Records each start instead of starting anything.
  void RecordStarts(bool succeed = true) {
    project->EngineStart = [this, succeed](const QString& program, const QStringList& args) {
      starts.push_back({program, args});
      return succeed;
    };
  }
  struct Start {
    QString program;
    QStringList args;
  };
  std::vector<Start> starts;
};

// A fake Tarvex in an install folder: it records its arguments, its list and the
// list's mode, then marks itself done.
fs::path MakeFakeEngine(const fs::path& install, const fs::path& out) {
  fs::path engine = install / "Tarvex";
  fenwix::test::WriteFile(engine,
                          "#!/bin/sh\n"
                          "o='" +
                              out.string() +
                              "'/$$\n"
                              "printf '%s\\n' \"$@\" > \"$o.args\"\n"
                              "l=\"${1#manager_fl=}\"\n"
                              "cp \"$l\" \"$o.list\"\n"
                              "stat -c %a \"$l\" > \"$o.mode\"\n"
                              "touch \"$o.done\"\n");
  fs::permissions(engine, fs::perms::owner_all);
  return engine;
}

std::vector<fs::path> WaitForDone(const fs::path& out, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<fs::path> done;
  while (std::chrono::steady_clock::now() < deadline) {
    done.clear();
    for (const auto& e : fs::directory_iterator(out))
      if (e.path().extension() == ".done") done.push_back(e.path());
    if (done.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done;
}

}  // namespace

TEST_F(StartWrite, TwoWritersStartTwoEnginesEachOnAPrivateListOfItsOwn) {
  const fs::path install = fenwix::test::MakeTempDir("install");
  const fs::path out = fenwix::test::MakeTempDir("starts");
  MakeFakeEngine(install, out);
  SetInstallFolder(install);

  ASSERT_TRUE(project->StartWrite('E', QStringLiteral("8.0x"))) << project->LastError().toStdString();
  const QString first = project->LastHandOffList();
  ASSERT_TRUE(project->StartWrite('F', QString())) << project->LastError().toStdString();
  const QString second = project->LastHandOffList();
  EXPECT_NE(first, second);
  EXPECT_EQ(QFileInfo(first).absolutePath(), HandOffListFolder());
  EXPECT_EQ(ModeOf(HandOffListFolder()), 0700);

  const auto done = WaitForDone(out, 2);
  ASSERT_EQ(done.size(), 2u) << "the fake engine did not run twice";
  std::map<QString, QStringList> byList;  // list path -> the lines the engine read
  for (const auto& d : done) {
    const fs::path base = fs::path(d).replace_extension();
    const QStringList args =
        QString::fromStdString(fenwix::test::ReadFile(base.string() + ".args")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 1) << args.join(' ').toStdString();
    ASSERT_TRUE(args[0].startsWith(QStringLiteral("manager_fl=/")))
        << "no quotes around the path: " << args[0].toStdString();
    EXPECT_EQ(fenwix::test::ReadFile(base.string() + ".mode"), "600\n");
    byList[args[0].mid(11)] = ListLines(QString::fromStdString(base.string() + ".list"));
  }
  ASSERT_EQ(byList.size(), 2u);
  const QStringList& e = byList[first];
  const QStringList& f = byList[second];
  EXPECT_TRUE(e.contains(QStringLiteral(";writedevice=E"))) << e.join('|').toStdString();
  EXPECT_TRUE(f.contains(QStringLiteral(";writedevice=F"))) << f.join('|').toStdString();
  // The speed text goes through unchanged, and an empty one keeps the stored speed.
  EXPECT_TRUE(e.contains(QStringLiteral(";writespeed=8.0x")));
  EXPECT_TRUE(f.contains(QStringLiteral(";writespeed=8.0x")));

  // What Tarvex loads: the list's name is one the project reader takes.
  auto loaded = NewProject();
  ASSERT_TRUE(loaded->LoadFromFile(second)) << loaded->LastError().toStdString();
  EXPECT_EQ(loaded->FDefaultWriter, 'F');
  EXPECT_EQ(loaded->RootDir().FileCount(true), 1);
}

TEST_F(StartWrite, IsoTargetKeepsTheStoredWriterAndSpeed) {
  RecordStarts();
  project->SetDefaultWriter('G');
  project->SetDefaultWriteSpeed(QStringLiteral("4.0x"));
  ASSERT_TRUE(project->StartWrite(0, QString()));
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].args, QStringList{QStringLiteral("manager_fl=") + project->LastHandOffList()});
  const QStringList lines = ListLines(project->LastHandOffList());
  EXPECT_TRUE(lines.contains(QStringLiteral(";writedevice=G")));
  EXPECT_TRUE(lines.contains(QStringLiteral(";writespeed=4.0x")));
  EXPECT_TRUE(project->LastHandOffList().contains(QStringLiteral("-iso-")));
}

TEST_F(StartWrite, FailuresStartNothingAndLeaveNoList) {
  // A list that cannot be written: no start.
  RecordStarts();
  const fs::path blocked = fenwix::test::MakeTempDir("blocked");
  project->SetHandOffFolder(Q(blocked / "missing"));
  EXPECT_FALSE(project->StartWrite('E', QString()));
  EXPECT_TRUE(starts.empty());
  EXPECT_FALSE(project->LastError().isEmpty());

  // An engine that does not start: false, and its list is gone.
  const fs::path lists = fenwix::test::MakeTempDir("lists");
  project->SetHandOffFolder(Q(lists));
  RecordStarts(false);
  EXPECT_FALSE(project->StartWrite('E', QString()));
  EXPECT_EQ(starts.size(), 1u);
  EXPECT_TRUE(fs::is_empty(lists));

  // The real start with no engine in the install folder.
  project->EngineStart = &TFenwixProject::StartEngineDetached;
  SetInstallFolder(fenwix::test::MakeTempDir("empty install"));
  EXPECT_FALSE(project->StartWrite('E', QString()));
  EXPECT_TRUE(project->LastError().contains(QStringLiteral("Tarvex"))) << project->LastError().toStdString();
  EXPECT_TRUE(fs::is_empty(lists));
}
