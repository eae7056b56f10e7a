/*
 * Checks the lookups that turn a running program's name into its product record, and the registry
 * paths, web addresses and folders derived from that. The product tests search either the real
 * table or a small one built in place, then feed the row found to the path and address functions.
 * The folder tests write values under the machine key and expect a fallback when a value is absent
 * or unusable. They start from a machine hive without those values, so the checks made before the
 * first write depend on a fresh environment.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "foundation/settings/ProgramPaths.h"
#include "foundation/settings/QelProduct.h"
#include "foundation/system/FileHelpers.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestEnvironment.h"

namespace {

using fenwix::platform::HKEY_LOCAL_MACHINE;
using fenwix::platform::Registry;

// A failed ASSERT here leaves only this helper, not the test that called it, so the checks after
// the call still run.
void SetMachineQel(const QString& name, const QString& value) {
  Registry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Qel"), true));
  reg.WriteString(name, value);
}

// Fields not set here keep their defaults, which is enough for the lookup because it goes by
// program name and major version.
TQelProduct Row(const char* exe, int16_t major, const char* name) {
  TQelProduct row;
  row.EXEName = QString::fromLatin1(exe);
  row.MajorVersion = major;
  row.ProductName = QString::fromLatin1(name);
  return row;
}

TEST(QelProduct, SuiteRowsAreFoundByLinuxProgramNamesInAnyCase) {
  const struct {
    const char* program;
    const char* productName;
    const char* subKey;
  } cases[] = {
      {"Tarvex", "Fenwix Tarvex", "Tarvex"},
      {"MANAGER", "Fenwix Manager", "Manager"},
      {"tuner", "Fenwix Tuner", "Tuner"},
      {"Scheduler", "Backup Scheduler", "Scheduler"},
      {"starter", "Fenwix Starter", "Starter"},
      {"Eraser", "Fenwix Eraser", "Eraser"},
      {"MorskShell", "Fenwix Shell integration", "ShellIntegration"},
  };
  for (const auto& c : cases) {
    const TQelProduct* row = FindProductInTable(ProductTable(), QString::fromLatin1(c.program), 5);
    ASSERT_NE(row, nullptr) << c.program;
    EXPECT_EQ(row->ProductName, QString::fromLatin1(c.productName));
    EXPECT_EQ(row->RegSubKey, QString::fromLatin1(c.subKey));
    EXPECT_EQ(row->ProductID, 32);
    EXPECT_EQ(row->RegistryPath, QStringLiteral("Fenwix"));
    EXPECT_EQ(row->MajorVersion, 5);
    EXPECT_EQ(row->ProductPage, QStringLiteral("fenwixdvd/fenwixdvd.php"));
    EXPECT_EQ(row->UpdaterFile, QStringLiteral("fenwixdvd5.htm"));
    // Another major version still finds the row by name.
    EXPECT_EQ(FindProductInTable(ProductTable(), QString::fromLatin1(c.program), 4), row);
  }
  EXPECT_EQ(FindProductInTable(ProductTable(), QStringLiteral("FenwixCd"), 5), nullptr);
  // The empty first row is never returned.
  EXPECT_EQ(FindProductInTable(ProductTable(), QString(), 0), nullptr);
}

TEST(QelProduct, VersionMatchWinsElseTheRowNearestTheEnd) {
  // The leading blank record mirrors the empty first row of the real table.
  const std::vector<TQelProduct> table{TQelProduct{}, Row("Tool", 3, "three"), Row("Tool", 4, "four"),
                                       Row("Tool", 2, "two")};
  EXPECT_EQ(FindProductInTable(table, QStringLiteral("tool"), 4)->ProductName, QStringLiteral("four"));
  EXPECT_EQ(FindProductInTable(table, QStringLiteral("TOOL"), 3)->ProductName, QStringLiteral("three"));
  // No row has version 9, so position decides: "two" is last and wins, although "four" has the
  // higher version.
  EXPECT_EQ(FindProductInTable(table, QStringLiteral("Tool"), 9)->ProductName, QStringLiteral("two"));
  EXPECT_EQ(FindProductInTable(table, QStringLiteral("Tool"), std::nullopt)->ProductName, QStringLiteral("two"));
}

TEST(QelProduct, ATestProgramIsNotAProductOfTheTable) {
  // This binary's name is in no row: the lookup answers null rather than a record.
  EXPECT_EQ(GetRunningProduct(), nullptr);
}

TEST(QelProduct, RegistryPaths) {
  // The result is dereferenced without a null check, so this relies on the Manager row being in
  // the table.
  const TQelProduct& manager = *FindProductInTable(ProductTable(), QStringLiteral("Manager"), 5);
  EXPECT_EQ(GetProductRegistryPath(manager, true, false), QStringLiteral("\\Software\\Qel\\Fenwix"));
  // With the first flag set the path stops at the suite name, so the sub-key flag makes no
  // difference.
  EXPECT_EQ(GetProductRegistryPath(manager, true, true), QStringLiteral("\\Software\\Qel\\Fenwix"));
  EXPECT_EQ(GetProductRegistryPath(manager, false, false), QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
  EXPECT_EQ(GetProductRegistryPath(manager, false, true), QStringLiteral("\\Software\\Qel\\Fenwix\\5.0\\Manager"));
  // Works on a copy, so the shared table row keeps its sub-key.
  TQelProduct noSubKey = manager;
  noSubKey.RegSubKey.clear();
  // An empty sub-key adds nothing, not even a trailing backslash.
  EXPECT_EQ(GetProductRegistryPath(noSubKey, false, true), QStringLiteral("\\Software\\Qel\\Fenwix\\5.0"));
}

TEST(QelProduct, UrlsUseTheConfiguredSite) {
  const TQelProduct& tarvex = *FindProductInTable(ProductTable(), QStringLiteral("Tarvex"), 5);
  // Unconfigured: a reserved domain, never a real host.
  EXPECT_TRUE(GetProductPageUrl(tarvex).startsWith(QStringLiteral("https://www.qel.example/products/")));
  // The address ends in a slash, and the expected results show that joining does not double it.
  SetMachineQel(QStringLiteral("SiteAddress"), QStringLiteral("http://127.0.0.1:8080/"));
  EXPECT_EQ(GetProductPageUrl(tarvex),
            QStringLiteral("http://127.0.0.1:8080/products/fenwixdvd/fenwixdvd.php?autoDetectLang=1"));
  EXPECT_EQ(GetProductUpdateUrl(tarvex), QStringLiteral("http://127.0.0.1:8080/update/fenwixdvd5.htm"));
}

TEST(ProgramPaths, InstallFolderFromTheMachineKeyElseTheProgramsFolder) {
  const QString programFolder = QFileInfo(GetModulePath()).absolutePath();
  EXPECT_EQ(GetFenwixInstallFolder(), programFolder);  // no value
  EXPECT_EQ(GetEnginePath(), programFolder + QStringLiteral("/Tarvex"));
  EXPECT_EQ(GetTunerPath(), programFolder + QStringLiteral("/Tuner"));

  // The folder has to exist, because a stored path that does not exist is passed over, as the
  // "/gone" case below shows.
  const QString folder = QString::fromStdString(fenwix::test::MakeTempDir("install folder").string());
  SetMachineQel(QStringLiteral("Fenwix"), folder + QStringLiteral("/"));
  EXPECT_EQ(GetFenwixInstallFolder(), folder);
  EXPECT_EQ(GetEnginePath(), folder + QStringLiteral("/Tarvex"));
  // A trailing backslash is stripped just like a trailing slash.
  SetMachineQel(QStringLiteral("Fenwix"), folder + QStringLiteral("\\"));
  EXPECT_EQ(GetFenwixInstallFolder(), folder);

  SetMachineQel(QStringLiteral("Fenwix"), folder + QStringLiteral("/gone"));
  EXPECT_EQ(GetFenwixInstallFolder(), programFolder);

  // A value of another type counts as none.
  Registry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Qel"), true));
  reg.WriteInteger(QStringLiteral("Fenwix"), 5);
  EXPECT_EQ(GetFenwixInstallFolder(), programFolder);
}

TEST(ProgramPaths, EraserFolder) {
  EXPECT_EQ(GetEraserFolder(), QString());
  // With no folder stored, the path is the bare program name without a leading slash.
  EXPECT_EQ(GetEraserPath(), QStringLiteral("eraser"));
  // The expected result has the ".." step resolved and the last slash removed. Nothing here
  // creates the folder, yet the value is used.
  SetMachineQel(QStringLiteral("Eraser"), QStringLiteral("/opt/qel/../qel/eraser/"));
  EXPECT_EQ(GetEraserFolder(), QStringLiteral("/opt/qel/eraser"));
  EXPECT_EQ(GetEraserPath(), QStringLiteral("/opt/qel/eraser/eraser"));
}

}  // namespace
