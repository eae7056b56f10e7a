#pragma once
// For support: the machine's disk controllers in the log, once the writer is chosen.
// They come from the PCI devices of class "mass storage" in sysfs, named from the PCI
// ID list (pci.ids), in the kernel's enumeration order.

#include <QString>

class TCustomLog;

// Up to three lines per controller, kind LK_INFO: "Location : ", "IDE Controler
// Description : " and "IDE Controler manufacturer : ", each only when known. Nothing
// without a log. The roots are for tests.
void LogDiskControllers(TCustomLog* Log, const QString& sysfsRoot = QStringLiteral("/sys"),
                        const QString& pciIds = QStringLiteral("/usr/share/misc/pci.ids"));
