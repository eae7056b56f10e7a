#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "apps/launch/ProgramLocators.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::platform::HKEY_LOCAL_MACHINE;
using fenwix::platform::Registry;

void SetQelValue(const QString& name, const QString& value) {
  Registry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Qel"), true));
  reg.WriteString(name, value);
}

QString MakeProgram(const QString& folder, const QString& name) {
  QDir().mkpath(folder);
  QString path = folder + QLatin1Char('/') + name;
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("#!/bin/sh\n");
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

TEST(ProgramLocators, UnconfiguredFoldersGiveNoPathAndNothingInstalled) {
  // Without values no locator names a file that the current folder could supply.
  // The Scheduler is looked for beside the suite's other programs.
  EXPECT_EQ(GetSchedulerPath(), GetFenwixInstallFolder() + QStringLiteral("/Scheduler"));
  EXPECT_FALSE(ProgramInstalled(GetSchedulerPath()));
  EXPECT_EQ(GetPelmarkPath(), QString());
  EXPECT_EQ(GetKorvSetupPath(), QString());
  EXPECT_FALSE(ProgramInstalled(GetManagerPath()));
  EXPECT_FALSE(ProgramInstalled(GetTunerPath()));
  EXPECT_FALSE(ProgramInstalled(QStringLiteral("Manager")));
}

TEST(ProgramLocators, ConfiguredFoldersNameThePrograms) {
  const QString root = QString::fromStdString(fenwix::test::MakeTempDir("inst").string());
  const QString suite = root + QStringLiteral("/suite");
  const QString manager = MakeProgram(suite, QStringLiteral("Manager"));
  const QString scheduler = MakeProgram(root + QStringLiteral("/sched"), QStringLiteral("Scheduler"));
  const QString pelmark = MakeProgram(root + QStringLiteral("/tools"), QStringLiteral("pelmark"));
  const QString setup = MakeProgram(root, QStringLiteral("korvsetup"));
  SetQelValue(QStringLiteral("Fenwix"), suite + QLatin1Char('/'));
  SetQelValue(QStringLiteral("BackupScheduler"), root + QStringLiteral("/sched/../sched"));
  SetQelValue(QStringLiteral("Eraser"), root + QStringLiteral("/tools"));
  SetQelValue(QStringLiteral("Korvsetup"), setup + QLatin1Char('/'));

  const struct {
    QString got, want;
    bool installed;
  } cases[] = {
      {GetManagerPath(), manager, true},
      {GetTunerPath(), suite + QStringLiteral("/Tuner"), false},
      {GetSchedulerPath(), scheduler, true},
      {GetPelmarkPath(), pelmark, true},
      {GetEraserPath(), root + QStringLiteral("/tools/eraser"), false},
      {GetKorvSetupPath(), setup, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(ProgramInstalled(c.got), c.installed) << c.got.toStdString();
  }
  // Without a folder of its own, the Scheduler installed beside the Manager.
  SetQelValue(QStringLiteral("BackupScheduler"), QString());
  const QString besideManager = MakeProgram(suite, QStringLiteral("Scheduler"));
  EXPECT_EQ(GetSchedulerPath(), besideManager);
  EXPECT_TRUE(ProgramInstalled(GetSchedulerPath()));
  // A file that is not executable, or a folder, is not a program.
  QFile::setPermissions(manager, QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_FALSE(ProgramInstalled(manager));
  EXPECT_FALSE(ProgramInstalled(suite));
}

}  // namespace
