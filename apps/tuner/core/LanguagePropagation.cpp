#include "apps/tuner/core/LanguagePropagation.h"

#include "foundation/locale/LocaliseText.h"
#include "foundation/settings/QelProduct.h"
#include "platform/base/QelError.h"
#include "platform/registry/Registry.h"

using fenwix::platform::Registry;

namespace {

const TQelProduct* KnownProduct(const QString& exeName) {
  return FindProductInTable(ProductTable(), exeName, std::nullopt);
}

void WriteText(const QString& key, const QString& name, const QString& value) {
  Registry reg(fenwix::platform::HKEY_CURRENT_USER);
  if (!reg.OpenKey(key, true)) throw EQelIoError(("Cannot write the registry key " + key).toStdString());
  reg.WriteString(name, value);
}

}  // namespace

QStringList ShellMenuValueNames() {
  return {QStringLiteral("shlMenu"),          QStringLiteral("shlMenuHelp"),      QStringLiteral("shldepotmenu"),
          QStringLiteral("shldepotmenuHelp"), QStringLiteral("TessmarMenu"),      QStringLiteral("TessmarMenuHelp"),
          QStringLiteral("TessmarMenuUn"),    QStringLiteral("TessmarMenuUnHelp")};
}

QStringList ShellMenuTexts() {
  return ShellMenuCaptions() +
         QStringList{PassText(QStringLiteral("Copy with Tessmar")),
                     PassText(QStringLiteral("Create a perfect copy of this Audio CD")),
                     PassText(QStringLiteral("Download Tessmar to copy this Audio CD")),
                     PassText(QStringLiteral("Download Tessmar and do a perfect copy of this Audio CD"))};
}

void UpdateApplicationsLanguage(const QString& fileName) {
  if (fileName.isEmpty()) return;
  static const char* const kPrograms[] = {"Tarvex", "Manager", "Starter", "Eraser", "Scheduler"};
  for (const char* program : kPrograms) {
    const QString name = QString::fromLatin1(program);
    const TQelProduct* product = KnownProduct(name);
    if (!product) continue;
    QString value = fileName;
    value.replace(QStringLiteral("Tuner_"), name + QLatin1Char('_'), Qt::CaseSensitive);
    WriteText(GetProductRegistryPath(*product, false, true), QStringLiteral("locale_file"), value);
  }
  const TQelProduct* shell = KnownProduct(QStringLiteral("Morskshell"));
  if (!shell) return;
  const QString key = GetProductRegistryPath(*shell, false, true);
  const QStringList names = ShellMenuValueNames();
  const QStringList texts = ShellMenuTexts();
  for (int i = 0; i < names.size(); ++i) WriteText(key, names[i], LocaliseText(texts[i]));
}
