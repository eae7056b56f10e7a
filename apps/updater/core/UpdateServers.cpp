/*
 * Reads the update check's addresses and its report switch from the registry. Load passes both
 * machine-wide addresses through UsableSiteAddress, so a missing or malformed one ends up empty.
 * The switch is read per user under the product key.
 */
#include "apps/updater/core/UpdateServers.h"

#include <QUrl>

#include "foundation/settings/ProgramPaths.h"
#include "platform/registry/Registry.h"

QString UsableSiteAddress(const QString& site) {
  QString text = site.trimmed();
  while (text.endsWith(QLatin1Char('/'))) text.chop(1);
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) return {};
  return text;
}

TUpdateServers TUpdateServers::Load(const QString& productKey) {
  TUpdateServers servers;
  servers.UpdateSite = UsableSiteAddress(ReadQelMachineText(QStringLiteral("SiteAddress")).value_or(QString()));
  servers.ReportSite = UsableSiteAddress(ReadQelMachineText(QStringLiteral("UsageReportAddress")).value_or(QString()));
  try {
    fenwix::platform::Registry reg(fenwix::platform::HKEY_CURRENT_USER);
    const QString name = QStringLiteral("NetUpdate_SendUsageReport");
    // A missing key or value, or a registry exception, leaves the report switched off.
    servers.SendUsageReport = reg.OpenKeyReadOnly(productKey) && reg.ValueExists(name) && reg.ReadBool(name);
  } catch (const fenwix::platform::ERegistryException&) {
  }
  return servers;
}
