#pragma once
// The suite's tables keyed by MMC profile number: medium name, family, nominal
// capacity, rewritability, the family's 1x speed, and the CD medium-type names of
// the mode parameter header.

#include <cstdint>
#include <string>

enum e_media_type : uint8_t { MT_NONE = 0, MT_UNKNOWN = 1, MT_CD = 2, MT_DVD = 3, MT_HDDVD = 4, MT_BD = 5 };

std::string GetProfileName(uint16_t profile);
e_media_type GetProfileMediaType(uint16_t profile);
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
// The family's 1x speed in kB/s (the family byte is taken modulo 128).
float GetMediaTypeRefSpeed(uint8_t mediaType);
std::string GetMediumTypeName(uint8_t mediumType);
