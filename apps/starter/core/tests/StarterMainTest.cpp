#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QSignalSpy>

#include "apps/launch/ProgramStarter.h"
#include "apps/starter/core/StarterMain.h"
#include "foundation/settings/FenwixSettings.h"
#include "platform/clock/Clock.h"
#include "platform/registry/Registry.h"
#include "tests/support/PumpEvents.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::platform::HKEY_LOCAL_MACHINE;
using fenwix::platform::Registry;

struct FakeStarter final : IProgramStarter {
  QList<std::pair<QString, QStringList>> started;
  QStringList urls;
  bool starts = true, opens = true;
  bool StartProgram(const QString& program, const QStringList& args) override {
    started.append({program, args});
    return starts;
  }
  bool OpenUrl(const QString& url) override {
    urls << url;
    return opens;
  }
};

struct FakeRunning final : IRunningPrograms {
  QStringList running, raised;
  bool IsRunning(const QString& program) override { return running.contains(program); }
  bool Raise(const QString& program) override {
    raised << program;
    return true;
  }
};

// A suite folder with the Manager and the Scheduler in it, named by the registry.
struct Installed {
  QString suite;
  Installed(bool withManager) {
    const QString root = QString::fromStdString(fenwix::test::MakeTempDir("suite").string());
    suite = root + QStringLiteral("/fenwix");
    QDir().mkpath(suite);
    QDir().mkpath(root + QStringLiteral("/sched"));
    if (withManager) MakeProgram(suite + QStringLiteral("/Manager"));
    MakeProgram(root + QStringLiteral("/sched/Scheduler"));
    Registry reg(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Qel"), true));
    reg.WriteString(QStringLiteral("Fenwix"), withManager ? suite : QString());
    reg.WriteString(QStringLiteral("BackupScheduler"), root + QStringLiteral("/sched"));
    reg.WriteString(QStringLiteral("SiteAddress"), QStringLiteral("https://site.example/"));
  }
  static void MakeProgram(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  }
};

struct Starter {
  FakeStarter starter;
  FakeRunning running;
  TFenwixSettings settings{QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")};
  TStarterMain main{starter, running, settings};
  QSignalSpy waitStarted{&main, &TStarterMain::WaitStarted};
  QSignalSpy waitEnded{&main, &TStarterMain::WaitEnded};
  QSignalSpy close{&main, &TStarterMain::CloseStarter};

  explicit Starter(bool closeStarter = false) {
    settings.SetGen_CloseStarter(closeStarter);
    settings.Save();
  }
  const TStarterItem& Item(const char* ref) {
    for (const auto& group : main.Groups().Groups)
      for (const auto& item : group->Items)
        if (item->FRef == QLatin1String(ref)) return *item;
    throw std::runtime_error(ref);
  }
};

// The waits run on timers: the tests need an event loop, and no screen.
class StarterMain : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { app = std::make_unique<QCoreApplication>(argc, argv); }
  static void TearDownTestSuite() { app.reset(); }

 private:
  static inline int argc = 1;
  static inline char name[] = "starter-test";
  static inline char* argv[] = {name, nullptr};
  static inline std::unique_ptr<QCoreApplication> app;
};

TEST_F(StarterMain, AnInstalledItemStartsItsProgramAndTheWaitEndsWithItsWindow) {
  Installed installed(true);
  Starter s(true);
  const TStarterItem& data = s.Item("CREATEDATA");
  EXPECT_TRUE(data.FInstalled);
  EXPECT_EQ(data.Picture(), QStringLiteral("IMG_START_CREATEDATA"));
  EXPECT_EQ(s.main.Execute(data), TStarterLaunch::Started);
  ASSERT_EQ(s.starter.started.size(), 1);
  EXPECT_EQ(s.starter.started[0].first, installed.suite + QStringLiteral("/Manager"));
  EXPECT_EQ(s.starter.started[0].second, QStringList{QStringLiteral("/ptype=data")});
  EXPECT_EQ(s.waitStarted.count(), 1);
  EXPECT_TRUE(s.main.Waiting());
  // Starter closes only once the wait has ended.
  fenwix::test::PumpUntil([] { return false; }, 300);
  EXPECT_EQ(s.close.count(), 0);
  s.running.running << QStringLiteral("Manager");
  EXPECT_TRUE(fenwix::test::PumpUntil([&] { return s.waitEnded.count() > 0; }, 2000));
  EXPECT_EQ(s.close.count(), 1);

  // Running already: its window comes forward and nothing starts.
  EXPECT_EQ(s.main.Execute(s.Item("MULTISESSION")), TStarterLaunch::Raised);
  EXPECT_EQ(s.running.raised, QStringList{QStringLiteral("Manager")});
  EXPECT_EQ(s.starter.started.size(), 1);
  EXPECT_EQ(s.close.count(), 2);
}

TEST_F(StarterMain, TheWaitForAWindowThatNeverComesEndsAfterTenSeconds) {
  Installed installed(true);
  Starter s(false);
  fenwix::platform::VirtualClock clock;
  fenwix::platform::ScopedClock scoped(clock);
  EXPECT_EQ(s.main.Execute(s.Item("SCHEDULER")), TStarterLaunch::Started);
  EXPECT_TRUE(s.main.Waiting());
  // A second click meanwhile starts nothing.
  EXPECT_EQ(s.main.Execute(s.Item("CREATEISO")), TStarterLaunch::NotStarted);
  clock.Advance(TStarterMain::kWaitLimitMs - 1);
  fenwix::test::PumpUntil([] { return false; }, 250);
  EXPECT_TRUE(s.main.Waiting());
  clock.Advance(1);
  EXPECT_TRUE(fenwix::test::PumpUntil([&] { return !s.main.Waiting(); }, 2000));
  EXPECT_EQ(s.waitEnded.count(), 1);
  EXPECT_EQ(s.close.count(), 0);
  EXPECT_EQ(s.starter.started.size(), 1);
}

TEST_F(StarterMain, ItemsNotInstalledOpenTheirPage) {
  Installed installed(false);
  Starter s(false);
  const struct {
    const char *ref, *picture, *url;
  } cases[] = {
      {"CREATEDATA", "IMG_DOWNLOAD_CREATEDATA",
       "https://site.example/products/fenwixdvd/fenwixdvd.php?from=starter_v5"},
      {"TUNER", "IMG_DOWNLOAD_TUNER", "https://site.example/products/fenwixdvd/fenwixdvd.php?from=starter_v5"},
      {"PELMARK", "IMG_DOWNLOAD_PELMARK", "https://site.example/products/pelmark/pelmark.php?from=starter_v5"},
      {"KORVDRV", "IMG_DOWNLOAD_KORVDRV", "https://site.example/products/fenwixdvd/fenwixdvd.php?from=starter_v5"},
  };
  for (const auto& c : cases) {
    const TStarterItem& item = s.Item(c.ref);
    EXPECT_FALSE(item.FInstalled) << c.ref;
    EXPECT_EQ(item.Picture(), QLatin1String(c.picture));
    EXPECT_EQ(s.main.Execute(item), TStarterLaunch::OpenedPage);
    EXPECT_EQ(s.starter.urls.last(), QLatin1String(c.url));
  }
  EXPECT_TRUE(s.starter.started.isEmpty());
  EXPECT_EQ(s.waitStarted.count(), 0);
  // The Scheduler is installed on its own.
  EXPECT_TRUE(s.Item("SCHEDULER").FInstalled);
}

TEST_F(StarterMain, AClickThatCanOpenNothingSaysWhy) {
  Installed installed(true);
  Starter s;
  s.starter.opens = s.starter.starts = false;
  QSignalSpy answered(&s.main, &TStarterMain::NotAnswered);
  EXPECT_EQ(s.main.Execute(s.Item("KORVDRV")), TStarterLaunch::PageNotOpened);
  EXPECT_EQ(s.main.Execute(s.Item("CREATEDATA")), TStarterLaunch::StartFailed);
  s.main.OpenSite();
  ASSERT_EQ(answered.count(), 3);
  const QString page = answered[0][0].toString(), start = answered[1][0].toString(), site = answered[2][0].toString();
  EXPECT_TRUE(page.startsWith(QStringLiteral("\"Check burn driver\" is not installed"))) << page.toStdString();
  EXPECT_TRUE(page.endsWith(QStringLiteral("https://site.example/products/fenwixdvd/fenwixdvd.php?from=starter_v5")));
  EXPECT_EQ(start,
            QStringLiteral("\"Create a Data disk\" could not be started from \"%1/Manager\".").arg(installed.suite));
  EXPECT_TRUE(site.endsWith(QStringLiteral("https://site.example?autoDetectLang=1"))) << site.toStdString();
  EXPECT_EQ(s.waitStarted.count(), 0);
}

TEST_F(StarterMain, GroupsAndTheirLayouts) {
  Installed installed(true);
  Starter s;
  EXPECT_EQ(s.main.CurrentGroup(), E_StarterGroup::Sg_All);
  EXPECT_TRUE(s.main.ChooseGroup(E_StarterGroup::Sg_Data));
  EXPECT_FALSE(s.main.ChooseGroup(E_StarterGroup::Sg_Data));
  EXPECT_TRUE(s.main.ChooseGroup(E_StarterGroup::Sg_Extras));

  const size_t sizes[] = {5, 2, 2, 4, 0};
  for (size_t g = 0; g < 5; ++g) EXPECT_EQ(s.main.Groups().Groups[g]->Items.size(), sizes[g]);
  // Every group size has a row; the buttons stay inside the button area and apart.
  const QRect area(0, 49, 631, 560 - 49 - 31);
  for (size_t count = 0; count <= 5; ++count) {
    const auto positions = StarterButtonPositions(count);
    ASSERT_EQ(positions.size(), count);
    for (size_t i = 0; i < count; ++i) {
      const QRect button(positions[i], QSize(160, 120));
      EXPECT_TRUE(area.contains(button)) << count << " " << i;
      for (size_t j = 0; j < i; ++j) EXPECT_FALSE(button.intersects(QRect(positions[j], QSize(160, 120)))) << count;
    }
  }
  EXPECT_EQ(StarterButtonPositions(9).size(), 5u);
}

}  // namespace
