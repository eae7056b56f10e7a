#pragma once
// TMediaIdentifier: which disc is in the drive beyond its profile (the manufacturer
// data recorded on it, with a digest of that data), the write speeds the drive
// offers for it and its measured 1x speed, with the texts that show those speeds.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "drive/mmc/ProfileTables.h"
#include "drive/scsi/AbstractDevice.h"

struct TSpeedText {
  std::string Text;
  uint32_t Speed = 0;  // kB/s
};

struct TSpeedFactorText {
  std::string Text;
  float Factor = 0;
};

class TMediaIdentifier {
 public:
  explicit TMediaIdentifier(TAbstractDevice* dev);

  // Reads the current profile and identifies the disc (Profile 0 when unreadable).
  void Populate();
  // Identifies the disc of profile p: every result of the previous disc is cleared.
  void SetProfile(uint16_t p);
  // Reads the drive's write speeds for the disc and measures the reference speed.
  void RefreshWriteSpeeds();

  uint16_t Profile() const { return FProfile; }
  bool MediaIdValid() const { return FMediaIdValid; }
  const std::string& MediaID() const { return FMediaId; }
  const std::string& LongMediaID() const { return FLongMediaID; }
  bool WriteSpeedValid() const { return FWriteSpeedValid; }
  e_media_type MediaType() const { return FMediaType; }
  // The measured 1x speed, or the family's table value while none was measured.
  float RefSpeed() const;
  const std::vector<uint32_t>& Speeds() const { return SpeedList; }

  // Factors of the CD, DVD and BD speeds (0 < s <= 65534) into buf, at most count;
  // returns how many were counted (count once buf is full).
  int WriteSpeedFloatList(float* buf, int count) const;
  // "8x ,4x ,2.4x ": CD, DVD and BD factors, each followed by a blank, no duplicates.
  std::string WriteSpeedList() const;
  // "8x", "2.4x", ... for 1 <= s <= 65534 with the speed as object; duplicates kept.
  int WriteSpeedStringList(std::vector<TSpeedText>& list) const;
  // "8x ", ... with the factor as object, no duplicates; the count includes them.
  int WriteSpeedStringListWithSpeed(std::vector<TSpeedFactorText>& list) const;

  // Speed factor rules of the families (s in kB/s).
  static float CdSpeedFactor(uint32_t s);
  static float DvdSpeedFactor(uint32_t s);
  static float HdDvdSpeedFactor(uint32_t s);
  static float BdSpeedFactor(uint32_t s);

  // The first 16 bytes receive the digest of the identifying reply.
  std::array<uint8_t, 20> DataHash{};

 private:
  void IdentifyCd();
  void IdentifyDvdMinus();
  void IdentifyDvdPlus();
  void IdentifyBd();
  void IdentifyHdDvd();
  void SpeedsFromPage2A();
  void CheckReadiness();
  float FactorOf(uint32_t s) const;

  TAbstractDevice* FDev;
  bool FMediaIdValid = false;
  std::string FMediaId;
  std::string FLongMediaID;
  uint16_t FProfile = 0;
  bool FWriteSpeedValid = false;
  std::vector<uint32_t> SpeedList;
  e_media_type FMediaType = MT_NONE;
  float FRefSpeed = 0;
};
