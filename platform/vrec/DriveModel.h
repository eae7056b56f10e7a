#pragma once
// The drive model of a virtual recorder (model.json in its folder): what the drive
// says it is and can do, and the quirks it has.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fenwix::platform::vrec {

struct DriveModel {
  std::string preset;         // name it was made from
  std::string vendor;         // INQUIRY bytes 8-15
  std::string product;        // 16-31
  std::string revision;       // 32-35
  std::string firmwareDate;   // 36-55
  std::vector<int> profiles;  // profiles the drive supports, in the order it lists them
  std::vector<int> features;  // feature codes in GET CONFIGURATION
  // Page 2Ah capability bits.
  bool readsCdR = true, readsCdRw = true, readsDvd = false, readsDvdR = false, readsDvdRam = false;
  bool writesCdR = false, writesCdRw = false, writesDvdR = false, writesDvdRam = false;
  bool testWrite = false;
  bool bufferUnderrunFree = true;
  int bufferKB = 2048;
  int maxReadKBs = 7056;
  // Write speeds in kB/s per medium class ("cd", "dvd", "bd", "hddvd"), fastest first.
  std::map<std::string, std::vector<int>> writeSpeeds;
  bool pageWriteSpeedDescriptors = true;  // false: page 2Ah lists none
  // Quirks.
  bool refuseModeSense10 = false;
  bool emptyBlockDescriptor = false;  // MODE SENSE header with an empty descriptor, page not at byte 8
  bool acceptsVendorPages = false;    // MODE SELECT of pages 31h/23h
  bool hdBurn = false;
  bool keepsWriteSpeed = false;  // WRITE takes the time the write speed needs
  uint32_t alignmentMask = 0;
  std::string busType = "virtual";

  std::vector<int> SpeedsFor(int profile) const;
  bool Supports(int profile) const;
  // Supports it, or reads it as its read-only kind (CD-ROM, DVD-ROM, BD-ROM).
  bool CanRead(int profile) const;
  // The profile GET CONFIGURATION reports as current for a disc of this profile (0: none).
  int CurrentProfileFor(int profile) const;
  bool HasFeature(int code) const;
};

// The preset names: "cdrw", "dvdrw", "bd", "hddvd", "dvdrom".
std::vector<std::string> PresetNames();
// Throws EQelBadInput for an unknown name.
DriveModel PresetModel(const std::string& name);

// Reads and writes model.json. Load throws EQelBadInput / EQelIoError.
DriveModel LoadDriveModel(const std::string& file);
void SaveDriveModel(const DriveModel& model, const std::string& file);

}  // namespace fenwix::platform::vrec
