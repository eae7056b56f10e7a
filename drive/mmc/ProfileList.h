#pragma once
// GET CONFIGURATION (46h, MMC-5 6.6): the current profile and the feature
// descriptors. Size is the whole reply (data length + 4), kept in 16 bits.

#include <span>

#include "drive/mmc/AbstractModePage.h"
#include "drive/mmc/ProfileTables.h"

class TProfileList : public TAbstractModePage {
 public:
  explicit TProfileList(TAbstractDevice* dev);

  bool ReadPage(uint8_t* sense = nullptr) override;
  bool WritePage(uint8_t* = nullptr) override { return false; }
  void ClearPage() override { ZeroBuffer(); }

  uint8_t RT() const { return FRt; }
  void SetRT(uint8_t v) { FRt = v & 3; }
  uint16_t StartingFeatureNumber() const { return FStartingFeatureNumber; }
  void SetStartingFeatureNumber(uint16_t v) { FStartingFeatureNumber = v; }
  e_media_type MediaType() const { return FMediaType; }
  bool CdType() const { return FMediaType == MT_CD; }
  bool DvdType() const { return FMediaType == MT_DVD; }
  bool BdType() const { return FMediaType == MT_BD; }

  uint16_t CurrentProfile() const { return Word(6); }
  // Descriptors met walking from byte 8; a truncated last one counts.
  int FeatureCount() const;
  int ProfileListCount() const;

  // Descriptor i; a descriptor that is not wholly inside the reply answers as past
  // the end (code 0, false, no data).
  uint16_t FeatureCode(int i) const;
  bool FeatureIsCurrent(int i) const;
  bool FeatureIsPersistent(int i) const;
  uint8_t FeatureDataLength(int i) const;
  std::span<const uint8_t> FeatureData(int i) const;

  // Copies the data of the first descriptor with the code into dest (at most its
  // size). The Current and Persistent forms answer false when that first descriptor
  // lacks the bit.
  bool GetFeature(uint16_t code, std::span<uint8_t> dest) const;
  bool GetCurrentFeature(uint16_t code, std::span<uint8_t> dest) const;
  bool GetPersistentFeature(uint16_t code, std::span<uint8_t> dest) const;

 private:
  // The reply's end inside the buffer.
  size_t End() const;
  // Offset of descriptor i when it lies wholly inside the reply, else 0.
  size_t Descriptor(int i) const;
  // Index of the first descriptor with the code, or -1.
  int Find(uint16_t code) const;

  uint8_t FRt = 0;
  uint16_t FStartingFeatureNumber = 0;
  e_media_type FMediaType = MT_NONE;
};

// The drive's current profile (GET CONFIGURATION), 0 when it cannot be read.
uint16_t GetCurrentProfile(TAbstractDevice& dev);
// The DVD protection type and region byte, or 16 for a BD that answers its
// protection structure; the result is that of the last command.
bool MediaProtectionStatus(TAbstractDevice& dev, uint8_t& protectionType, uint8_t& region);
