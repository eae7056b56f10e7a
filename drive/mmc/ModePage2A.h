#pragma once
// Page 2Ah, CD/DVD capabilities and mechanical status (MMC-3 6.3.11), from its
// page-code byte on.

#include <string>
#include <vector>

#include "drive/mmc/AbstractModePage.h"

class TModePage2A : public TAbstractModePage {
 public:
  explicit TModePage2A(TAbstractDevice* dev);

  uint8_t MediumType() const { return FMediumType; }
  uint8_t SectorDensity() const { return FSectorDensity; }
  uint32_t SectorSize() const { return FSectorSize; }

  bool Read_CDR() const { return Bit(2, 0); }
  bool Read_CDRW() const { return Bit(2, 1); }
  bool ReadFixedPackets_Method2() const { return Bit(2, 2); }
  bool Read_DVD_ROM() const { return Bit(2, 3); }
  bool Read_DVD_R() const { return Bit(2, 4); }
  bool Read_DVD_Ram() const { return Bit(2, 5); }
  bool Write_CDR() const { return Bit(3, 0); }
  bool Write_CDRW() const { return Bit(3, 1); }
  bool WriteTest() const { return Bit(3, 2); }
  bool Write_DVD_R() const { return Bit(3, 4); }
  bool Write_DVD_Ram() const { return Bit(3, 5); }
  bool AudioPlay() const { return Bit(4, 0); }
  bool Composite() const { return Bit(4, 1); }
  bool DigitalOnPort1() const { return Bit(4, 2); }
  bool DigitalOnPort2() const { return Bit(4, 3); }
  bool Read_Mode2Form1() const { return Bit(4, 4); }
  bool Read_Mode2Form2() const { return Bit(4, 5); }
  bool Read_Multisession() const { return Bit(4, 6); }
  bool BurnProof() const { return Bit(4, 7); }
  bool Cdda_Command_Supported() const { return Bit(5, 0); }
  bool Cdda_Stream_Accurate() const { return Bit(5, 1); }
  bool RW_Supported() const { return Bit(5, 2); }
  bool RW_Corrected() const { return Bit(5, 3); }
  bool C2_Pointers_Supported() const { return Bit(5, 4); }
  bool Read_ISRC() const { return Bit(5, 5); }
  bool Read_UPC() const { return Bit(5, 6); }
  bool Read_BarCode() const { return Bit(5, 7); }
  bool Lock_supported() const { return Bit(6, 0); }
  bool Locked() const { return Bit(6, 1); }
  bool Prevent_Jumper_On() const { return Bit(6, 2); }
  bool Eject() const { return Bit(6, 3); }
  uint8_t Loading_Mechanism_type() const { return Bits(6, 5, 3); }
  bool Separate_volume_Levels() const { return Bit(7, 0); }
  bool Separate_Mute() const { return Bit(7, 1); }
  bool Changer_Support_Disc_Present_Report() const { return Bit(7, 2); }
  bool Software_Slot_Selection() const { return Bit(7, 3); }
  bool Side_Change_Capable() const { return Bit(7, 4); }
  bool Read_PW_In_LeadIn() const { return Bit(7, 5); }
  bool HdBurn() const { return Bit(7, 7); }
  uint16_t Maximum_Read_speed_obsolete() const { return Word(8); }
  uint16_t Number_of_volume_levels() const { return Word(10); }
  uint16_t Buffer_Size() const { return Word(12); }
  uint16_t Current_Read_Speed() const { return Word(14); }
  uint16_t Maximum_Write_Speed_Obsolete() const { return Word(18); }
  uint16_t Current_Write_speed_Obsolete() const { return Word(20); }
  uint16_t copy_Management_Revision() const { return Word(22); }
  uint8_t Current_Rotation_Control() const { return Bits(27, 0, 2); }
  uint16_t Current_Write_speed() const { return Word(28); }
  uint16_t Number_Of_Write_Speeds() const { return Word(30); }

  // The descriptors the page really holds: Number_Of_Write_Speeds bounded by the
  // page's length and the buffer.
  int WriteSpeedDescriptorCount() const;
  // Write speed (kB/s) of descriptor i, 0 outside the descriptors held.
  uint16_t WriteSpeedDescriptor(int i) const;

  // "40x", "32x", ... from the descriptors, or by probing SET CD SPEED without them.
  std::vector<std::string> Allowed_Write_speeds_list();
  // "MAX" when the maximum write speed is 0, else "40,32,20".
  std::string Allowed_Write_speeds();
};
