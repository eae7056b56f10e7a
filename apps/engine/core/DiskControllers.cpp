#include "apps/engine/core/DiskControllers.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <optional>

#include "foundation/log/Log.h"

namespace {

QString ReadLine(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(f.readLine()).trimmed();
}

// "0x8086" -> "8086"
QString HexId(const QString& text) {
  QString id = text.toLower();
  if (id.startsWith(QLatin1String("0x"))) id = id.mid(2);
  return id;
}

// The vendor's and the device's names from pci.ids ("vvvv  Vendor", then "\tdddd  Device").
void LookUpNames(const QString& pciIds, const QString& vendor, const QString& device, QString& vendorName,
                 QString& deviceName) {
  QFile f(pciIds);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  QTextStream in(&f);
  bool inVendor = false;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (!line.startsWith(QLatin1Char('\t'))) {
      if (inVendor) return;                              // past our vendor's devices
      if (line.startsWith(QLatin1String("C "))) return;  // the class list follows the vendors
      if (line.left(4).toLower() == vendor) {
        inVendor = true;
        vendorName = line.mid(4).trimmed();
      }
    } else if (inVendor && !line.startsWith(QLatin1String("\t\t")) && line.mid(1, 4).toLower() == device) {
      deviceName = line.mid(5).trimmed();
      return;
    }
  }
}

// "0000:00:1f.2" -> "PCI bus 0, device 31, function 2"
QString Location(const QString& address) {
  const QStringList parts = address.split(QLatin1Char(':'));
  if (parts.size() != 3) return address;
  const QStringList devFn = parts[2].split(QLatin1Char('.'));
  if (devFn.size() != 2) return address;
  bool okBus = false, okDev = false, okFn = false;
  const int bus = parts[1].toInt(&okBus, 16);
  const int dev = devFn[0].toInt(&okDev, 16);
  const int fn = devFn[1].toInt(&okFn, 16);
  if (!okBus || !okDev || !okFn) return address;
  return QStringLiteral("PCI bus %1, device %2, function %3").arg(bus).arg(dev).arg(fn);
}

}  // namespace

void LogDiskControllers(TCustomLog* Log, const QString& sysfsRoot, const QString& pciIds) {
  if (!Log) return;
  const QDir devices(sysfsRoot + QStringLiteral("/bus/pci/devices"));
  if (!devices.exists()) return;
  for (const QString& address : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString folder = devices.filePath(address);
    // Class 0x01 is "mass storage controller" (IDE, SATA, RAID, SAS, NVMe...).
    bool ok = false;
    const uint classCode = HexId(ReadLine(folder + QStringLiteral("/class"))).toUInt(&ok, 16);
    if (!ok || (classCode >> 16) != 0x01) continue;
    QString vendorName, deviceName;
    LookUpNames(pciIds, HexId(ReadLine(folder + QStringLiteral("/vendor"))),
                HexId(ReadLine(folder + QStringLiteral("/device"))), vendorName, deviceName);
    Log->AddLog(LK_INFO, QStringLiteral("Location : ") + Location(address));
    if (!deviceName.isEmpty()) Log->AddLog(LK_INFO, QStringLiteral("IDE Controler Description : ") + deviceName);
    if (!vendorName.isEmpty()) Log->AddLog(LK_INFO, QStringLiteral("IDE Controler manufacturer : ") + vendorName);
  }
}
