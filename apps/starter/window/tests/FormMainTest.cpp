#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <fstream>

#include "apps/launch/ProgramStarter.h"
#include "apps/launch/RunningInstance.h"
#include "apps/launch/window/DesktopProgramStarter.h"
#include "apps/starter/window/FormMain.h"
#include "foundation/settings/FenwixSettings.h"
#include "platform/registry/Registry.h"
#include "foundation/settings/QelProduct.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PumpEvents.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::platform::HKEY_LOCAL_MACHINE;
using fenwix::platform::Registry;

// A started program's window appears at once; the Manager runs from the second start.
struct Programs final : IProgramStarter, IRunningPrograms {
  QStringList started, urls, running, raised;
  bool opens = true;
  bool StartProgram(const QString& program, const QStringList& args) override {
    started << QFileInfo(program).fileName() + QLatin1Char(' ') + args.join(QLatin1Char(' '));
    return true;
  }
  bool OpenUrl(const QString& url) override {
    urls << url;
    return opens;
  }
  bool IsRunning(const QString& program) override { return running.contains(program); }
  bool Raise(const QString& program) override {
    raised << program;
    return true;
  }
};

// The programs are empty files, or links to this test binary that stand in for them.
void InstallSuite(bool standIns = false) {
  const QString root = QString::fromStdString(fenwix::test::MakeTempDir("suite").string());
  for (const char* path : {"fenwix/Manager", "fenwix/Tuner", "sched/Scheduler", "tools/eraser"}) {
    const QString file = root + QLatin1Char('/') + QLatin1String(path);
    QDir().mkpath(QFileInfo(file).path());
    if (standIns) {
      ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), file));
      continue;
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  }
  Registry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Qel"), true));
  reg.WriteString(QStringLiteral("Fenwix"), root + QStringLiteral("/fenwix"));
  reg.WriteString(QStringLiteral("BackupScheduler"), root + QStringLiteral("/sched"));
  reg.WriteString(QStringLiteral("Eraser"), root + QStringLiteral("/tools"));
  reg.WriteString(QStringLiteral("SiteAddress"), QStringLiteral("https://site.example"));
}

QToolButton* ButtonOf(TForm_Main& form, const char* ref) {
  for (QToolButton* b : form.Buttons())
    if (b->objectName() == QStringLiteral("Btn_") + QLatin1String(ref)) return b;
  return nullptr;
}

constexpr int kStandInLifeMs = 20000;

QString StandInLog() { return QString::fromStdString((fenwix::test::ScratchDir() / "standin.log").string()); }

void AppendToStandInLog(const QString& line) {
  QFile log(StandInLog());
  if (log.open(QIODevice::Append)) log.write(line.toUtf8() + '\n');
}

// A started program: notes its name (as started) and arguments, and when it is one of
// the suite's, opens its window's listener for a while.
FENWIX_CHILD_ROLE(starter_standin) {
  std::ifstream cmdline("/proc/self/cmdline");
  std::string argv0;
  std::getline(cmdline, argv0, '\0');
  const QString name = QFileInfo(QString::fromStdString(argv0)).fileName();
  QStringList words{name};
  for (const std::string& a : args) words << QString::fromStdString(a);
  AppendToStandInLog(words.join(u' '));
  const TQelProduct* product = FindProductInTable(ProductTable(), name, std::nullopt);
  if (!product) return 0;
  TRunningInstanceListener listener(product->EXEName, [name] { AppendToStandInLog(name + QStringLiteral(" raised")); });
  QTimer::singleShot(kStandInLifeMs, qApp, &QCoreApplication::quit);
  qApp->exec();
  return 0;
}

QStringList StandInLines() {
  QFile log(StandInLog());
  if (!log.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(FormMain, ClickedButtonsStartTheProgramsAndRaiseARunningOne) {
  InstallSuite(true);
  setenv("FENWIX_CHILD_ROLE", "starter_standin", 1);
  TDesktopProgramStarter starter;
  TListeningPrograms running;
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  settings.Save();
  TStarterMain main(starter, running, settings);
  TForm_Main form(main);
  form.show();
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return form.Buttons().size() == 5; }, 5000));

  const struct {
    E_StarterGroup group;
    const char* ref;
    const char* logged;
  } clicks[] = {
      {E_StarterGroup::Sg_Data, "CREATEDATA", "Manager /ptype=data"},
      {E_StarterGroup::Sg_Data, "MULTISESSION", "Manager raised"},
      {E_StarterGroup::Sg_Data, "SCHEDULER", "Scheduler"},
      {E_StarterGroup::Sg_Tools, "TUNER", "Tuner"},
      {E_StarterGroup::Sg_Tools, "ERASER", "eraser"},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.ref);
    form.DockEntry(c.group)->click();
    ASSERT_TRUE(fenwix::test::PumpUntil([&] { return ButtonOf(form, c.ref) != nullptr; }, 5000));
    const qsizetype before = StandInLines().size();
    QElapsedTimer waited;
    waited.start();
    ButtonOf(form, c.ref)->click();
    // The wait for the started window ends when it listens, at the latest at its bound.
    EXPECT_TRUE(fenwix::test::PumpUntil([&] { return form.isEnabled(); }, TStarterMain::kWaitLimitMs + 2000));
    EXPECT_LE(waited.elapsed(), TStarterMain::kWaitLimitMs + 2000);
    // A loaded machine may start the stand-in slowly.
    EXPECT_TRUE(fenwix::test::PumpUntil([&] { return StandInLines().size() > before; }, 30000));
    const QStringList lines = StandInLines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.last(), QLatin1String(c.logged));
  }
  unsetenv("FENWIX_CHILD_ROLE");
}

TEST(FormMain, EveryButtonStartsItsProgramRaisesItOrOpensItsPage) {
  InstallSuite();
  Programs programs;
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  settings.Save();
  TStarterMain main(programs, programs, settings);
  TForm_Main form(main);
  form.show();
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return form.Buttons().size() == 5; }, 5000));

  const struct {
    E_StarterGroup group;
    const char* ref;
    const char* started;  // program and arguments; null: raised or a page
    const char* other;    // the raised program or the page
  } cases[] = {
      {E_StarterGroup::Sg_Data, "CREATEDATA", "Manager /ptype=data", nullptr},
      {E_StarterGroup::Sg_Data, "MULTISESSION", nullptr, "Manager"},
      {E_StarterGroup::Sg_Data, "SCHEDULER", "Scheduler ", nullptr},
      {E_StarterGroup::Sg_Data, "CREATEISO", nullptr, "Manager"},
      {E_StarterGroup::Sg_Video, "CREATEDVD", nullptr, "Manager"},
      {E_StarterGroup::Sg_Tools, "ERASER", "eraser ", nullptr},
      {E_StarterGroup::Sg_Tools, "PELMARK", nullptr,
       "https://site.example/products/pelmark/pelmark.php?from=starter_v5"},
      {E_StarterGroup::Sg_Tools, "TUNER", "Tuner ", nullptr},
      {E_StarterGroup::Sg_Tools, "KORVDRV", nullptr,
       "https://site.example/products/fenwixdvd/fenwixdvd.php?from=starter_v5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    form.DockEntry(c.group)->click();
    ASSERT_TRUE(fenwix::test::PumpUntil([&] { return ButtonOf(form, c.ref) && form.isEnabled(); }, 5000));
    const qsizetype started = programs.started.size(), raised = programs.raised.size(), urls = programs.urls.size();
    ButtonOf(form, c.ref)->click();
    if (c.started) {
      ASSERT_EQ(programs.started.size(), started + 1);
      EXPECT_EQ(programs.started.last(), QLatin1String(c.started));
      // Disabled until the started program's window is there.
      EXPECT_FALSE(form.isEnabled());
      programs.running << QString::fromLatin1(c.started)
                              .section(u' ', 0, 0)
                              .replace(QStringLiteral("eraser"), QStringLiteral("Eraser"));
      EXPECT_TRUE(fenwix::test::PumpUntil([&] { return form.isEnabled(); }, 2000));
    } else if (QLatin1String(c.other).startsWith(QLatin1String("https:"))) {
      ASSERT_EQ(programs.urls.size(), urls + 1);
      EXPECT_EQ(programs.urls.last(), QLatin1String(c.other));
      EXPECT_EQ(programs.started.size(), started);
    } else {
      ASSERT_EQ(programs.raised.size(), raised + 1);
      EXPECT_EQ(programs.raised.last(), QLatin1String(c.other));
      EXPECT_EQ(programs.started.size(), started);
    }
  }
}

TEST(FormMain, TheShownGroupIsNotRebuiltAndEveryGroupHasItsButtons) {
  InstallSuite();
  Programs programs;
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  TStarterMain main(programs, programs, settings);
  TForm_Main form(main);
  form.show();
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return form.Buttons().size() == 5; }, 5000));
  const auto before = form.Buttons();
  form.DockEntry(E_StarterGroup::Sg_Data)->click();
  EXPECT_EQ(form.Buttons(), before);
  const size_t sizes[] = {5, 2, 2, 4, 0};
  for (int g : {1, 2, 3, 4, 0}) {
    form.DockEntry(E_StarterGroup(g))->click();
    EXPECT_EQ(form.Buttons().size(), sizes[g]);
    for (QToolButton* b : form.Buttons()) EXPECT_FALSE(b->text().isEmpty());
  }
  EXPECT_EQ(ButtonOf(form, "CREATEDATA")->size(), QSize(160, 120));
  EXPECT_FALSE(ButtonOf(form, "CREATEDATA")->icon().isNull());
}

// The suite as it is built: every program in one folder, no eraser, no driver setup.
TEST(FormMain, EveryItemShowsAPictureAndEveryClickIsAnswered) {
  const QString suite = QString::fromStdString(fenwix::test::MakeTempDir("built").string());
  for (const char* name : {"Manager", "Tuner", "Scheduler", "Tarvex"}) {
    QFile f(suite + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  }
  Registry reg(HKEY_LOCAL_MACHINE);
  // Only what this suite installs: none of the programs the tests before it placed.
  reg.DeleteKey(QStringLiteral("\\SOFTWARE\\Qel"));
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Qel"), true));
  reg.WriteString(QStringLiteral("Fenwix"), suite);
  Programs programs;
  programs.opens = false;
  TFenwixSettings settings(QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  TStarterMain main(programs, programs, settings);
  TForm_Main form(main);
  form.show();
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return form.Buttons().size() == 5; }, 5000));
  for (int g : {0, 1, 2, 3}) {
    form.DockEntry(E_StarterGroup(g))->click();
    EXPECT_FALSE(form.EmptyGroupText()->isVisible());
    for (QToolButton* b : form.Buttons()) EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
  }
  // Found beside the other programs.
  form.DockEntry(E_StarterGroup::Sg_Data)->click();
  ButtonOf(form, "SCHEDULER")->click();
  EXPECT_EQ(programs.started.value(0), QStringLiteral("Scheduler "));
  programs.running << QStringLiteral("Scheduler");
  ASSERT_TRUE(fenwix::test::PumpUntil([&] { return form.isEnabled(); }, 2000));
  // Not installed, and no browser for its page: a message says so and where the page is.
  form.DockEntry(E_StarterGroup::Sg_Tools)->click();
  ButtonOf(form, "ERASER")->click();
  auto* box = form.findChild<QMessageBox*>(QStringLiteral("Msg_NotAnswered"));
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->text().contains(QStringLiteral("Erase a disc"))) << box->text().toStdString();
  EXPECT_TRUE(box->text().contains(programs.urls.value(0))) << box->text().toStdString();
  box->close();
  // The maker's other products are not here: the group says so.
  form.DockEntry(E_StarterGroup::Sg_Extras)->click();
  EXPECT_TRUE(form.Buttons().empty());
  EXPECT_TRUE(form.EmptyGroupText()->isVisible());
  EXPECT_TRUE(form.EmptyGroupText()->text().contains(QStringLiteral("not part of this suite")));
}

}  // namespace
