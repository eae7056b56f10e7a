#include "apps/engine/core/DiskControllers.h"

#include <gtest/gtest.h>

#include "foundation/log/Log.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

void Device(const fs::path& root, const std::string& address, const std::string& cls, const std::string& vendor,
            const std::string& device) {
  const fs::path d = root / "bus/pci/devices" / address;
  fenwix::test::WriteFile(d / "class", cls + "\n");
  fenwix::test::WriteFile(d / "vendor", vendor + "\n");
  fenwix::test::WriteFile(d / "device", device + "\n");
}

TEST(LogDiskControllers, StorageControllersInEnumerationOrder) {
  const fs::path root = fenwix::test::MakeTempDir("sys");
  Device(root, "0000:00:1f.2", "0x010601", "0x8086", "0x2922");  // SATA
  Device(root, "0000:00:02.0", "0x030000", "0x8086", "0x2922");  // display: left out
  Device(root, "0000:03:00.0", "0x010802", "0x144d", "0xa808");  // NVMe, device unknown to the list
  Device(root, "0000:05:00.0", "0x010400", "0x9999", "0x0001");  // RAID of a vendor not in the list
  const fs::path ids = root / "pci.ids";
  fenwix::test::WriteFile(ids,
                          "# comment\n"
                          "144d  Samsung Electronics Co Ltd\n"
                          "\ta804  NVMe SSD Controller SM961\n"
                          "8086  Intel Corporation\n"
                          "\t2922  82801IR/IO/IH (ICH9R/DO/DH) 6 port SATA Controller [AHCI mode]\n"
                          "\t\t1028 020d  Inspiron 518\n"
                          "C 01  Mass storage controller\n");
  TCustomLog log;
  log.Start();
  log.Clear();  // without the session line
  LogDiskControllers(&log, QString::fromStdString(root.string()), QString::fromStdString(ids.string()));
  QStringList lines;
  for (const TLogRecord& r : log.LogEvents().LockList()) lines << r.Unlocalised;
  EXPECT_EQ(lines,
            QStringList({"Location : PCI bus 0, device 31, function 2",
                         "IDE Controler Description : 82801IR/IO/IH (ICH9R/DO/DH) 6 port SATA Controller [AHCI mode]",
                         "IDE Controler manufacturer : Intel Corporation", "Location : PCI bus 3, device 0, function 0",
                         "IDE Controler manufacturer : Samsung Electronics Co Ltd",
                         "Location : PCI bus 5, device 0, function 0"}));
  log.Stop();
  LogDiskControllers(nullptr, QString::fromStdString(root.string()));  // no log: nothing
}

}  // namespace
