#include "tools/demo-burn/DriveLookup.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cstdlib>
#include <string>

#include "drive/scsi/AspiConnector.h"
#include "platform/base/QelError.h"
#include "platform/drives/DriveLetterTable.h"

namespace {

constexpr const char* kVirtualDrivesVariable = "FENWIX_VIRTUAL_DRIVES";

void ListVirtualDrive(const std::string& folder) {
  const char* listed = std::getenv(kVirtualDrivesVariable);
  const std::string value = listed && *listed ? std::string(listed) + ":" + folder : folder;
  ::setenv(kVirtualDrivesVariable, value.c_str(), 1);
}

}  // namespace

char ResolveDriveLetter(const QString& drive) {
  static const QRegularExpression letterForm(QStringLiteral("^[A-Za-z]:?$"));
  if (letterForm.match(drive).hasMatch()) return drive[0].toUpper().toLatin1();

  const QFileInfo info(drive);
  const std::string path = info.absoluteFilePath().toStdString();
  const bool virtualDrive = info.isDir() && QFileInfo::exists(info.absoluteFilePath() + QStringLiteral("/model.json"));
  if (virtualDrive) {
    const auto known = fenwix::platform::DriveLetterTable().FindByPath(path);
    if (!known || !known->present) ListVirtualDrive(path);
  }
  const fenwix::platform::DriveLetterTable table;
  if (auto entry = table.FindByPath(path)) return entry->letter;
  if (virtualDrive)
    throw EQelIoError("no drive letter is free for the virtual drive " + path + ": D: to Z: belong to drives (" +
                      table.PresentLetters() + ") that are present");
  throw EQelBadInput("\"" + drive.toStdString() +
                     "\" is neither a drive letter, an optical drive nor a virtual drive folder");
}

TAbstractDevice& DriveOfLetter(TAspi& aspi, char letter) {
  if (TAbstractDevice* device = aspi.GetDeviceByDosDevice(letter)) return *device;
  std::string present;
  for (int i = 0; i < aspi.DeviceCount(); ++i)
    if (aspi.GetDevice(i)->Online())
      present += std::string(present.empty() ? "" : ", ") + aspi.GetDevice(i)->DosDevice();
  throw EQelBadInput(std::string("no optical drive ") + letter +
                     ": (drives present: " + (present.empty() ? std::string("none") : present) + ")");
}
