#include "apps/updater/core/SoftwareObject.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>
#include <cmath>
#include <cstring>
#include <optional>

#include "apps/updater/core/UpdateVersions.h"
#include "foundation/locale/LocaleIds.h"
#include "platform/registry/Registry.h"

namespace {

using fenwix::platform::ERegistryException;
using fenwix::platform::HKEY_CURRENT_USER;
using fenwix::platform::Registry;

const QString kLastCheck = QStringLiteral("NetUpdate_LastCheck");
const QString kLastWebVersion = QStringLiteral("LastWebVersion");
const QString kPollPeriod = QStringLiteral("Gen_PollPeriodDays");

// A date-time value as the registry keeps one: the eight bytes of the double.
QByteArray DateTimeBytes(TDateTime t) {
  QByteArray bytes(sizeof t, Qt::Uninitialized);
  std::memcpy(bytes.data(), &t, sizeof t);
  return bytes;
}

std::optional<TDateTime> ReadDateTime(const Registry& reg, const QString& name) {
  if (!reg.ValueExists(name)) return std::nullopt;
  const QByteArray bytes = reg.ReadBinary(name);
  if (bytes.size() != sizeof(TDateTime)) return std::nullopt;
  TDateTime t = 0;
  std::memcpy(&t, bytes.constData(), sizeof t);
  return std::isfinite(t) ? std::optional<TDateTime>(t) : std::nullopt;
}

}  // namespace

TSoftwareObject::TSoftwareObject(const TQelProduct& product, const QString& programFile)
    : FProduct(product), FProgramFile(programFile), FNow([] { return Now(); }) {}

QString TSoftwareObject::ProductKey() const { return GetProductRegistryPath(FProduct, false, false); }

QString TSoftwareObject::LastWebVersion() const {
  try {
    Registry reg(HKEY_CURRENT_USER);
    if (reg.OpenKeyReadOnly(ProductKey()) && reg.ValueExists(kLastWebVersion)) return reg.ReadString(kLastWebVersion);
  } catch (const ERegistryException&) {
  }
  return {};
}

bool TSoftwareObject::LastWebVersionMoreRecent() const { return CompareVersions(Version(), LastWebVersion()) < 0; }

bool TSoftwareObject::StoreAnswer(const QString& webVersion) {
  try {
    Registry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKey(ProductKey(), false)) return false;
    reg.WriteBinary(kLastCheck, DateTimeBytes(FNow()));
    reg.WriteString(kLastWebVersion, webVersion);
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}

void TSoftwareObject::ReadPollPeriod() {
  try {
    Registry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKey(ProductKey(), true)) return;
    if (!reg.ValueExists(kPollPeriod)) {
      FPollPeriod = 7;
      reg.WriteInteger(kPollPeriod, 7);
      return;
    }
    FRegPollPeriodValue = reg.ReadInteger(kPollPeriod);
    if (FRegPollPeriodValue == 0) {
      FPollPeriod = 0;
    } else if (FRegPollPeriodValue > 0) {
      FPollPeriod = FRegPollPeriodValue <= 7 ? 7 : 30;
    }
  } catch (const ERegistryException&) {
    // A value of another type leaves the period as it is.
  }
}

void TSoftwareObject::WritePollPeriod(uint8_t days) {
  FPollPeriod = days;
  try {
    Registry reg(HKEY_CURRENT_USER);
    if (reg.OpenKey(ProductKey(), false)) reg.WriteInteger(kPollPeriod, days);
  } catch (const ERegistryException&) {
  }
}

bool TSoftwareObject::CheckDue() {
  ReadPollPeriod();
  const TDateTime now = FNow();
  TDateTime last = now;
  try {
    Registry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKey(ProductKey(), true)) return FPollPeriod == 0;
    if (const auto stored = ReadDateTime(reg, kLastCheck)) {
      last = *stored;
    } else {
      reg.WriteBinary(kLastCheck, DateTimeBytes(now));
    }
  } catch (const ERegistryException&) {
  }
  return std::floor(std::fabs(now - last)) >= FPollPeriod;
}

QUuid TSoftwareObject::GetComputerId() {
  if (!FComputerUniqueId.isNull()) return FComputerUniqueId;
  try {
    Registry reg(HKEY_CURRENT_USER);
    if (!reg.OpenKey(QStringLiteral("Software\\SoftXaq"), true)) return {};
    const QString name = QStringLiteral("ComputerID");
    QUuid id;
    if (reg.ValueExists(name)) id = QUuid::fromString(reg.ReadString(name).trimmed());
    if (id.isNull()) {
      id = QUuid::createUuid();
      reg.WriteString(name, id.toString(QUuid::WithBraces).toUpper());
    }
    FComputerUniqueId = id;
  } catch (const ERegistryException&) {
  }
  return FComputerUniqueId;
}

QString TSoftwareObject::OSLanguage() { return QString::number(fenwix::platform::GetUserDefaultLCID()); }

QString TSoftwareObject::AppLanguage() const {
  try {
    Registry reg(HKEY_CURRENT_USER);
    const QString name = QStringLiteral("Lng_LangId");
    if (reg.OpenKeyReadOnly(ProductKey()) && reg.ValueExists(name)) return QString::number(reg.ReadInteger(name));
  } catch (const ERegistryException&) {
  }
  return OSLanguage();
}

QString TSoftwareObject::FileToCheck() const {
  if (CheckOriginal()) return FProgramFile;
  const QString custom = QFileInfo(FProgramFile).absoluteDir().filePath(FCustomFileToCheck);
  return QFileInfo(custom).isFile() ? custom : FProgramFile;
}

QString TSoftwareObject::CheckSum() const { return FileCrc32Text(FileToCheck()); }

QString TSoftwareObject::WebHit(const QString& reportSite) {
  const QUuid id = GetComputerId();
  const QString os = OSLanguage(), app = AppLanguage(), version = Version(), sum = CheckSum();
  if (reportSite.isEmpty() || id.isNull() || FProduct.ProductID == 0 || os.isEmpty() || app.isEmpty() ||
      version.isEmpty() || sum.isEmpty())
    return {};
  const std::pair<const char*, QString> fields[] = {
      {"product_name", FProduct.ProductName},
      {"id_computer", id.toString(QUuid::WithBraces).toUpper()},
      {"product_id", QString::number(FProduct.ProductID)},
      {"language_os", os},
      {"language_app", app},
      {"version", version},
      {"checksum", sum},
  };
  // Every value is encoded, so none can add a field or end the query; blanks become "+".
  QStringList items;
  for (const auto& [name, value] : fields) {
    const QString encoded =
        QString::fromLatin1(QUrl::toPercentEncoding(value)).replace(QStringLiteral("%20"), QStringLiteral("+"));
    items << QString::fromLatin1(name) + QLatin1Char('=') + encoded;
  }
  QUrlQuery query;
  query.setQuery(items.join(QLatin1Char('&')));
  return reportSite + QStringLiteral("/qel_updater/?") + query.query(QUrl::FullyEncoded);
}
