/*
 * Identifies the running program by its file name and major version in a constant table, and
 * derives registry paths and web addresses from the row found. GetRunningProduct does the lookup
 * once and keeps a private copy, which is the only record that receives a file version. The path
 * and address functions take any record, so they work equally on table rows and on that copy.
 */
#include "foundation/settings/QelProduct.h"

#include <QFileInfo>
#include <mutex>
#include <optional>

#include "foundation/system/FileHelpers.h"
#include "foundation/system/TextHelpers.h"
#include "foundation/system/VersionInfo.h"
#include "foundation/settings/ProgramPaths.h"

namespace {

const QString kSuitePage = QStringLiteral("fenwixdvd/fenwixdvd.php");
const QString kSuiteUpdater = QStringLiteral("fenwixdvd5.htm");
// The example domain is reserved: without a configured address nothing reaches a real host.
const QString kDefaultSiteAddress = QStringLiteral("https://www.qel.example");

TQelProduct SuiteRow(const char* name, const char* exe, const char* subKey) {
  TQelProduct row;
  row.ProductID = 32;
  row.ProductName = QString::fromLatin1(name);
  row.EXEName = QString::fromLatin1(exe);
  row.RegistryPath = QStringLiteral("Fenwix");
  row.RegSubKey = QString::fromLatin1(subKey);
  row.MajorVersion = 5;
  row.ProductPage = kSuitePage;
  row.UpdaterFile = kSuiteUpdater;
  return row;
}

// Built at the first call and never changed afterwards, so pointers and spans into it stay valid.
// The empty first row is a placeholder that the search skips.
const std::vector<TQelProduct>& Table() {
  static const std::vector<TQelProduct> table{
      TQelProduct{},
      SuiteRow("Fenwix Tarvex", "Tarvex", "Tarvex"),
      SuiteRow("Fenwix Starter", "Starter", "Starter"),
      SuiteRow("Fenwix Tuner", "Tuner", "Tuner"),
      SuiteRow("Fenwix Eraser", "Eraser", "Eraser"),
      SuiteRow("Backup Scheduler", "Scheduler", "Scheduler"),
      SuiteRow("Fenwix Manager", "Manager", "Manager"),
      SuiteRow("Fenwix Shell integration", "Morskshell", "ShellIntegration"),
  };
  return table;
}

}  // namespace

std::span<const TQelProduct> ProductTable() { return Table(); }

const TQelProduct* FindProductInTable(std::span<const TQelProduct> table, const QString& exeName,
                                      std::optional<int> majorVersion) {
  const QString wanted = exeName.toUpper();
  const auto find = [&](bool matchVersion) -> const TQelProduct* {
    // The test sees i before it is decremented: with 8 rows the body runs for 7 down to 1, and a
    // table of no rows or one row is not searched at all.
    for (size_t i = table.size(); i-- > 1;) {
      const TQelProduct& row = table[i];
      if (row.EXEName.toUpper() != wanted) continue;
      // majorVersion may be dereferenced here because matchVersion is true only in the call made
      // after it was found to hold a value.
      if (matchVersion && row.MajorVersion != *majorVersion) continue;
      return &row;
    }
    return nullptr;
  };
  if (majorVersion) {
    if (const TQelProduct* row = find(true)) return row;
  }
  // A program of version 6 still finds its version 5 row this way, so a result does not prove that
  // the versions agree.
  return find(false);
}

const TQelProduct* GetRunningProduct() {
  // The table stays constant; the running program's record is a copy with its version.
  static std::once_flag once;
  static std::optional<TQelProduct> running;
  // The outcome is fixed by the first call, failure included: a program not in the table gives
  // null for the rest of the process. Concurrent first callers wait until the record is complete.
  std::call_once(once, [] {
    const QString program = GetModulePath();
    const QString name = RemoveExtension(QFileInfo(program).fileName());
    TFixedFileInfo info;
    std::optional<int> major;
    // The upper 16 bits hold the major version: 0x00050002 is 5.2 and gives 5.
    if (GetFixedFileInfo(program, info)) major = static_cast<int>(info.dwFileVersionMS >> 16);
    const TQelProduct* row = FindProductInTable(Table(), name, major);
    if (!row) return;
    running = *row;
    QString version;
    // The version is compared again because the row may have been found by name alone; in that
    // case FileVersion stays empty.
    if (major && row->MajorVersion == *major && GetModuleVersionText(nullptr, version)) running->FileVersion = version;
  });
  return running ? &*running : nullptr;
}

QString GetProductRegistryPath(const TQelProduct& product, bool familyOnly, bool withSubKey) {
  QString path = QStringLiteral("\\Software\\Qel\\") + product.RegistryPath;
  if (familyOnly) return path;
  // The minor part is always 0. The Tarvex row gives "\Software\Qel\Fenwix\5.0\Tarvex" with its
  // sub key.
  path += QStringLiteral("\\%1.0").arg(product.MajorVersion);
  if (withSubKey && !product.RegSubKey.isEmpty()) path += QLatin1Char('\\') + product.RegSubKey;
  return path;
}

QString GetQelSiteAddress() {
  // Blanks go first, since a blank at the end would hide a trailing slash. All trailing slashes
  // are then removed because the page paths begin with one; a value made only of slashes ends up
  // empty and gets the default.
  QString site = ReadQelMachineText(QStringLiteral("SiteAddress")).value_or(QString()).trimmed();
  while (site.endsWith(QLatin1Char('/'))) site.chop(1);
  return site.isEmpty() ? kDefaultSiteAddress : site;
}

QString GetProductPageUrl(const TQelProduct& product) {
  return GetQelSiteAddress() + QStringLiteral("/products/") + product.ProductPage + QStringLiteral("?autoDetectLang=1");
}

QString GetProductUpdateUrl(const TQelProduct& product) {
  return GetQelSiteAddress() + QStringLiteral("/update/") + product.UpdaterFile;
}

QString PassText(const QString& text) { return text; }

QStringList ShellMenuCaptions() {
  // The texts come in pairs, a short caption followed by its longer wording, so a new entry should
  // keep that order.
  return {PassText(QStringLiteral("Burn with Fenwix")),
          PassText(QStringLiteral("Burn selected file(s)/folder(s) with Qel Fenwix")),
          PassText(QStringLiteral("Send to Fenwix Manager")),
          PassText(QStringLiteral("Send selected file(s)/folder(s) to Fenwix Manager"))};
}
