// A virtual recorder known to the drive-letter table through the registry, as a user
// adds one; removing it takes its letter away. Header only: the tests that use it link
// the platform layer themselves.
#pragma once

#include <QString>
#include <string>

#include "platform/drives/DriveLetterTable.h"
#include "platform/registry/Registry.h"
#include "platform/vrec/VirtualDrive.h"
#include "tests/support/TestEnvironment.h"

namespace fenwix::test {

inline const QString kVirtualDrivesKey = QStringLiteral("\\Software\\Qel\\Fenwix\\VirtualDrives");

struct RegisteredRecorder {
  std::string name, folder;
  char letter = 0;

  // An empty medium leaves the tray empty.
  RegisteredRecorder(const std::string& n, const std::string& preset, const std::string& medium) : name(n) {
    folder = (MakeTempDir("rec") / n).string();
    platform::vrec::CreateVirtualDrive(folder, preset);
    if (!medium.empty()) platform::vrec::InsertMedium(folder, medium);
    Add();
    platform::DriveLetterTable table;
    table.Rescan();
    if (auto e = table.FindByPath(folder)) letter = e->letter;
  }
  // Gone with the test that made it, so that the next test of the same program sees
  // only its own drives.
  ~RegisteredRecorder() { Remove(); }
  RegisteredRecorder(const RegisteredRecorder&) = delete;
  RegisteredRecorder& operator=(const RegisteredRecorder&) = delete;
  void Add() const {
    platform::Registry reg(platform::HKEY_CURRENT_USER);
    reg.OpenKey(kVirtualDrivesKey, true);
    reg.WriteString(QString::fromStdString(name), QString::fromStdString(folder));
  }
  void Remove() const {
    platform::Registry reg(platform::HKEY_CURRENT_USER);
    reg.OpenKey(kVirtualDrivesKey, true);
    reg.DeleteValue(QString::fromStdString(name));
  }
};

}  // namespace fenwix::test
