#pragma once
// The suite's tables keyed by MMC profile number: medium name, family, nominal
// capacity, rewritability, the family's 1x speed, and the CD medium-type names of
// the mode parameter header.

#include <cstdint>
#include <string>

enum e_media_type : uint8_t { MT_NONE = 0, MT_UNKNOWN = 1, MT_CD = 2, MT_DVD = 3, MT_HDDVD = 4, MT_BD = 5 };

// The MMC profile numbers (GET CONFIGURATION's current profile) the suite tells apart.
enum TMmcProfile : uint16_t {
  PROFILE_CDROM = 0x08,
  PROFILE_CDR = 0x09,
  PROFILE_CDRW = 0x0A,
  PROFILE_DVDROM = 0x10,
  PROFILE_DVDR = 0x11,
  PROFILE_DVDRAM = 0x12,
  PROFILE_DVDRW_RESTRICTED = 0x13,
  PROFILE_DVDRW_SEQUENTIAL = 0x14,
  PROFILE_DVDR_DL_SEQUENTIAL = 0x15,
  PROFILE_DVDR_DL_JUMP = 0x16,
  PROFILE_DVDPLUSRW = 0x1A,
  PROFILE_DVDPLUSR = 0x1B,
  PROFILE_DDCDROM = 0x20,
  PROFILE_DDCDR = 0x21,
  PROFILE_DDCDRW = 0x22,
  PROFILE_DVDPLUSRW_DL = 0x2A,
  PROFILE_DVDPLUSR_DL = 0x2B,
  PROFILE_BDROM = 0x40,
  PROFILE_BDR_SEQUENTIAL = 0x41,
  PROFILE_BDR_RANDOM = 0x42,
  PROFILE_BDRE = 0x43,
  PROFILE_HDDVDROM = 0x50,
  PROFILE_HDDVDR = 0x51,
  PROFILE_HDDVDRAM = 0x52,
  PROFILE_HDDVDRW = 0x53,
  PROFILE_HDDVDR_DL = 0x58,
  PROFILE_HDDVDRW_DL = 0x5A,
  PROFILE_HDBURN_CDROM = 0x80,
  PROFILE_HDBURN_CDR = 0x81,
  PROFILE_HDBURN_CDRW = 0x82,
};

std::string GetProfileName(uint16_t profile);
e_media_type GetProfileMediaType(uint16_t profile);
// The families, by GetProfileMediaType.
inline bool IsCdProfile(uint16_t profile) { return GetProfileMediaType(profile) == MT_CD; }
inline bool IsBdProfile(uint16_t profile) { return GetProfileMediaType(profile) == MT_BD; }
// In 2048-byte sectors.
int64_t GetProfileNominalSectors(uint16_t profile);
int64_t GetProfileNominalBytes(uint16_t profile);
bool IsRewritableProfile(uint16_t profile);
// Two recording layers: DVD-R DL (both modes), DVD+RW DL, DVD+R DL and the HD DVD DL media.
bool IsDualLayerProfile(uint16_t profile);
// Overwrite media, formatted once and then written in place: DVD-RAM, DVD-RW in
// restricted overwrite, DVD+RW and BD-RE. Formatted, they call themselves empty.
bool IsOverwriteProfile(uint16_t profile);
// DVD-RW in restricted overwrite and DVD+RW: written over in place, they count no blank area.
bool IsRestrictedOverwriteProfile(uint16_t profile);
// Rewritable media that take a single session: DVD-RW (both modes), DVD+RW and BD-RE.
bool IsSingleSessionRewritableProfile(uint16_t profile);
// Profiles whose size is read from the medium's track rather than taken as nominal
// (pressed discs, and BD-R Sequential, whose recorded size varies): the bytes assumed
// when the track reports none. 0 for every other profile.
int64_t GetProfileTrackSizedFallbackBytes(uint16_t profile);
// The family's 1x speed in kB/s (the family byte is taken modulo 128).
float GetMediaTypeRefSpeed(uint8_t mediaType);
std::string GetMediumTypeName(uint8_t mediumType);
