#pragma once
// Drive letters for Linux optical drives, so that letter-based settings, project
// files, drive mutex names and "LastWriteDevice" keep working.
//
// Drives: every /sys/class/block/srN (device /dev/srN), and every virtual recorder:
// a folder holding a file "model.json", named in FENWIX_VIRTUAL_DRIVES (folders
// separated by ":") or as a REG_SZ value (any name) under HKEY_CURRENT_USER
// "\Software\Qel\Fenwix\VirtualDrives".
//
// Letters: kept under HKEY_CURRENT_USER "\Software\Qel\Fenwix\Devices", one REG_SZ
// value per letter ("D" = "/dev/sr0", "E" = "/home/a/vdrive"). A present drive
// without a letter gets the first free one from "D" to "Z"; a letter stays with its
// device while the value is kept, also while the drive is away, so it comes back
// under the same letter. Deleting the value (fenwix-reg delete) frees the letter, and
// so does deleting a virtual drive's folder. With no letter free, a new drive gets the
// letter of the drive absent longest (kept under "Devices\AbsentSince").
// Several processes assign letters at once without giving one letter twice.
//
// FENWIX_SYSFS_ROOT (or the constructor's argument) replaces "/sys" for tests.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fenwix::platform {

// The drive map's bus numbers (what the drive layer's bus-type code expects).
enum DriveBusType : int32_t {
  DRIVE_BUS_UNKNOWN = 0,
  DRIVE_BUS_SCSI = 1,
  DRIVE_BUS_IDE = 2,  // ATA/ATAPI
  DRIVE_BUS_1394 = 4,
  DRIVE_BUS_USB = 7,
};

struct DriveLetterEntry {
  char letter = 0;         // 'D' to 'Z'
  std::string devicePath;  // "/dev/srN", or the virtual drive's folder
  bool isVirtual = false;
  int32_t busType = DRIVE_BUS_UNKNOWN;  // real drives; unknown for virtual ones
  uint32_t alignmentMask = 0;           // from queue/dma_alignment (511 = 512 bytes)
  bool present = false;                 // the drive is there now

  bool operator==(const DriveLetterEntry&) const = default;
};

class DriveLetterTable {
 public:
  // Scans once. An empty sysfsRoot means $FENWIX_SYSFS_ROOT, else "/sys".
  explicit DriveLetterTable(std::filesystem::path sysfsRoot = {});

  // Looks again at sysfs, the virtual drive list and the letters in the registry and
  // assigns letters to new drives. Cheap enough to poll every few seconds. True when
  // the entries changed (a drive came, went or got a letter).
  bool Rescan();

  // Every entry with a letter, present or not, in letter order.
  std::vector<DriveLetterEntry> Entries() const;
  std::optional<DriveLetterEntry> FindByLetter(char letter) const;  // either case
  // By device node or virtual drive folder (a trailing "/" and "." parts are ignored).
  std::optional<DriveLetterEntry> FindByPath(const std::string& path) const;
  // The letters of the present drives in order, e.g. "DF".
  std::string PresentLetters() const;

 private:
  std::filesystem::path sysfsRoot_;
  mutable std::mutex mutex_;
  std::vector<DriveLetterEntry> entries_;
};

}  // namespace fenwix::platform
