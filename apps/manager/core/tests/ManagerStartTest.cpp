// The Manager's start says why a project named on its command line was not opened,
// shows failed hand-offs in a box, and sweeps what killed runs left.
#include <gtest/gtest.h>

#include <QDir>
#include <chrono>

#include "apps/manager/core/ManagerMain.h"
#include "apps/manager/project/FenwixProject.h"
#include "apps/manager/project/HandOffList.h"
#include "foundation/settings/FenwixSettings.h"
#include "foundation/system/CmdLine.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

QString PathText(const fs::path& p) { return QString::fromStdString(p.string()); }

// Records the errors and the kind chooser; answers it with a data project.
class StartView : public IManagerMainView {
 public:
  bool AskProjectKind(std::uint8_t& kind) override {
    ++asked;
    events << QStringLiteral("chooser");
    kind = PROJECT_KIND_DATA;
    return true;
  }
  void QuitApplication() override {}
  void ShowSkippedFiles(const QString&, const QString&, const QStringList&) override {}
  void PutSettings(const TFenwixSettings&) override {}
  void ProjectKindSetUp() override {}
  void DisplayFolderContent() override {}
  void ShowProjectDetails(const TProjectDetails&) override {}
  bool ScanProgress(TGenericProgressOp, double) override { return false; }
  void ShowHint(const QString&) override {}
  void ShowError(const QString& caption, const QString& message, const QString& reason) override {
    errors << caption + QLatin1Char('|') + message + QLatin1Char('|') + reason;
    events << QStringLiteral("error");
  }
  int asked = 0;
  QStringList errors, events;
};

class ManagerStart : public ::testing::Test {
 protected:
  ManagerStart() : dir(fenwix::test::MakeTempDir("start")), settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")) {}
  fs::path dir;
  TFenwixSettings settings;
};

TEST_F(ManagerStart, AProjectThatCannotBeOpenedSaysWhy) {
  fenwix::test::WriteFile(dir / "src/a.txt", "a");
  fenwix::test::WriteFile(dir / "good.fxc", ";type=0\r\n" + (dir / "src/a.txt").string() + "\r\n");
  fenwix::test::WriteFile(dir / "junk.fxc", "not a list\r\n");
  fenwix::test::WriteFile(dir / "kind.fxc", ";type=42\r\n");
  const struct {
    const char* file;
    const char* reason;  // null: opened
  } cases[] = {
      {"good.fxc", nullptr},
      {"gone.fxc", "does not exist"},
      {"junk.fxc", "names no project kind"},
      {"kind.fxc", "is not one of 0 to 7 or 99"},
  };
  for (const auto& c : cases) {
    TFenwixProject project(settings);
    StartView view;
    TManagerMain main(settings, project, view);
    const QString file = PathText(dir / c.file);
    main.ApplicationActivated(TCmdLine(QStringList{file}));
    if (!c.reason) {
      EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join('\n').toStdString();
      EXPECT_EQ(view.asked, 0);
      continue;
    }
    ASSERT_EQ(view.errors.size(), 1) << c.file;
    const QStringList parts = view.errors[0].split(QLatin1Char('|'));
    EXPECT_EQ(parts[0], QStringLiteral("Project not opened"));
    EXPECT_TRUE(parts[1].contains(file)) << parts[1].toStdString();
    EXPECT_TRUE(parts[2].contains(QString::fromLatin1(c.reason))) << parts[2].toStdString();
    EXPECT_EQ(view.events, (QStringList{"error", "chooser"})) << "the kind chooser follows the message";
  }
}

TEST_F(ManagerStart, AFailedHandOffIsShownWithItsReason) {
  fenwix::test::WriteFile(dir / "a.txt", "a");
  TFenwixProject project(settings);
  StartView view;
  TManagerMain main(settings, project, view);
  main.ApplicationActivated(TCmdLine(QStringList{"ptype=data"}));
  main.AddPaths({PathText(dir / "a.txt")});
  project.SetHandOffFolder(PathText(dir));
  project.EngineStart = [](const QString&, const QStringList&) { return false; };
  EXPECT_FALSE(main.StartWrite(QStringLiteral("EF"), QString()));
  ASSERT_EQ(view.errors.size(), 1);
  EXPECT_TRUE(view.errors[0].startsWith(QStringLiteral("Write not started|")));
  EXPECT_EQ(view.errors[0].count(QStringLiteral("cannot start")), 2) << view.errors[0].toStdString();
}

TEST_F(ManagerStart, LeftoversOfKilledRunsAreSwept) {
  const auto old = [](const fs::path& file) {
    fenwix::test::WriteFile(file, "left behind");
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    return file;
  };
  const fs::path list = old(fs::path(HandOffListFolder().toStdString()) / "~fxc_fl-E-0123456789abcdef.fxc");
  settings.SetWe_DefaultProjectLocation(PathText(dir / "projects"));
  const fs::path inProjects = old(dir / "projects/a.fxc.Ab12Cd");
  const fs::path besideOpened = old(dir / "opened/p.fxc.Xy34Zw");
  fenwix::test::WriteFile(dir / "opened/p.fxc", ";type=0\r\n");
  TFenwixProject project(settings);
  StartView view;
  TManagerMain main(settings, project, view);
  main.ApplicationActivated(TCmdLine(QStringList{PathText(dir / "opened/p.fxc")}));
  EXPECT_FALSE(fs::exists(list));
  EXPECT_FALSE(fs::exists(inProjects));
  EXPECT_FALSE(fs::exists(besideOpened));
  EXPECT_TRUE(fs::exists(dir / "opened/p.fxc"));
}

}  // namespace
