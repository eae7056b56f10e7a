/*
 * Checks the settings across real processes rather than within one. Child roles are entry points
 * that this same binary runs when started again: one saves repeatedly to a given key, the other
 * verifies the product lookup of a renamed copy. The parent starts the children, waits for their
 * exit codes and then reads the registry itself. Fill and ExpectFilled derive the same values from
 * a tag and a round, so no expected values need to pass between processes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <filesystem>

#include "foundation/settings/FenwixSettings.h"
#include "foundation/settings/QelProduct.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/system/VersionInfo.h"
#include "platform/registry/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using fenwix::platform::HKEY_CURRENT_USER;
using fenwix::platform::Registry;

constexpr int kRounds = 40;

// What a saver with this tag has set in this round.
void Fill(TFenwixSettings& s, const QString& tag, int round) {
  // The tag tells savers apart: saver A leaves "A40" after its last round.
  s.SetLab_FixedName(tag + QString::number(round));
  s.SetGen_PollPeriodDays(round);
  // A quarter is exact in binary, so the reloaded float can be compared for equality.
  s.SetWd_TargetCdFloatingSpeed(static_cast<float>(round) + 0.25f);
  // Shifting by 33 puts every round beyond 32 bits; round 40 gives 343597383680.
  s.SetWe_SmallBelowSize(int64_t{round} << 33);
  s.SetMs_MsBehaviour(static_cast<TMultisessionPolicy>(round % 4));
}

void ExpectFilled(const TFenwixSettings& s, const QString& tag, int round) {
  EXPECT_EQ(s.Lab_FixedName(), tag + QString::number(round));
  EXPECT_EQ(s.Gen_PollPeriodDays(), round);
  EXPECT_EQ(s.Wd_TargetCdFloatingSpeed(), static_cast<float>(round) + 0.25f);
  EXPECT_EQ(s.We_SmallBelowSize(), int64_t{round} << 33);
  EXPECT_EQ(s.Ms_MsBehaviour(), static_cast<TMultisessionPolicy>(round % 4));
}

int StoredCount(const QString& key) {
  Registry reg(HKEY_CURRENT_USER);
  // A key that cannot be opened counts as zero values, which then fails the comparison with the
  // expected count.
  return reg.OpenKeyReadOnly(key) ? static_cast<int>(reg.GetValueNames().size()) : 0;
}

// args: key, tag. Saves kRounds times; 1 when a save failed.
FENWIX_CHILD_ROLE(save_settings) {
  TFenwixSettings settings(QString::fromStdString(args.at(0)));
  for (int round = 1; round <= kRounds; ++round) {
    Fill(settings, QString::fromStdString(args.at(1)), round);
    // Stops at the first failed save, so the parent sees 1 instead of a later round hiding the
    // failure.
    if (!settings.Save()) return 1;
  }
  return 0;
}

TEST(SettingsProcesses, TwoProgramsSavingAtOnceLoseNeithersValues) {
  // Keys A and B lie below the shared key, so the savers also touch neighbouring parts of one
  // tree.
  const QString keyA = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0\\TestA");
  const QString keyB = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0\\TestB");
  const QString shared = QStringLiteral("\\Software\\Qel\\Fenwix\\5.0");
  // All four children are started before the first Wait, otherwise they would run one after
  // another and never compete.
  auto a = fenwix::test::StartChild("save_settings", {keyA.toStdString(), "A"});
  auto b = fenwix::test::StartChild("save_settings", {keyB.toStdString(), "B"});
  auto c = fenwix::test::StartChild("save_settings", {shared.toStdString(), "C"});
  auto d = fenwix::test::StartChild("save_settings", {shared.toStdString(), "D"});
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  EXPECT_EQ(c.Wait(), 0);
  EXPECT_EQ(d.Wait(), 0);

  // The sub-keys of the test savers are values of their own key only.
  for (const QString& key : {keyA, keyB, shared}) EXPECT_EQ(StoredCount(key), 87) << qPrintable(key);
  ExpectFilled(TFenwixSettings(keyA), QStringLiteral("A"), kRounds);
  ExpectFilled(TFenwixSettings(keyB), QStringLiteral("B"), kRounds);
  // One key saved by two programs holds whole, readable values of one or the other.
  const TFenwixSettings both(shared);
  // Either saver may write last, but both end with round 40, so the label can differ while the
  // numbers below cannot.
  EXPECT_TRUE(both.Lab_FixedName() == QStringLiteral("C40") || both.Lab_FixedName() == QStringLiteral("D40"))
      << qPrintable(both.Lab_FixedName());
  EXPECT_EQ(both.Gen_PollPeriodDays(), kRounds);
  EXPECT_EQ(both.We_SmallBelowSize(), int64_t{kRounds} << 33);
}

// Run from a copy of this binary named like a program of the suite.
FENWIX_CHILD_ROLE(running_product) {
  // Each failed check has its own exit code, so the parent's message tells which one it was.
  const TQelProduct* product = GetRunningProduct();
  if (!product) return 2;
  if (product->EXEName != QStringLiteral("Tarvex") || product->ProductName != QStringLiteral("Fenwix Tarvex")) return 3;
  QString version;
  if (!GetModuleVersionText(nullptr, version) || product->FileVersion != version) return 4;
  if (GetProductRegistryPath(*product, false, true) != QStringLiteral("\\Software\\Qel\\Fenwix\\5.0\\Tarvex")) return 5;
  // Constructed without a key, so the path comes from the product record. It is the suite's key,
  // not the program's own sub-key.
  TFenwixSettings settings;
  if (settings.FullRegistryPath() != QStringLiteral("\\Software\\Qel\\Fenwix\\5.0")) return 6;
  Registry reg(HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly(settings.FullRegistryPath()) || reg.GetValueNames().size() != 87) return 7;
  return 0;
}

TEST(SettingsProcesses, TheEngineFindsItsRecordAndTheSuitesKey) {
  // The file name selects the product. Lower case here also exercises the case-blind match with
  // "Tarvex".
  const fs::path copy = fenwix::test::MakeTempDir("bin") / "tarvex";
  fs::copy_file(GetModulePath().toStdString(), copy);
  fs::permissions(copy, fs::perms::owner_all);
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FENWIX_CHILD_ROLE"), QStringLiteral("running_product"));
  process.setProcessEnvironment(env);
  process.start(QString::fromStdString(copy.string()), {});
  ASSERT_TRUE(process.waitForFinished(120000));
  // Checked first because the exit code means nothing after a crash.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
}

}  // namespace
