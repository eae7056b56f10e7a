#pragma once
// Types shared by the UDF builders and readers (ECMA-167 3rd edition, OSTA UDF
// 1.02-2.60).

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/system/DateTime.h"

enum TUDF_Revision { UDF_NONE, UDF_102, UDF_150, UDF_200, UDF_201, UDF_250, UDF_260 };

// 0x0102 ... 0x0260 for a revision, 0 for UDF_NONE or anything out of range.
std::uint16_t UdfRevisionNumber(TUDF_Revision revision);
// 1.02-2.01 (the descriptors of a single physical partition).
bool IsUdfClassicRevision(TUDF_Revision revision);
// 2.50 and 2.60 (metadata partition, extended file entries).
bool IsUdfMetadataRevision(TUDF_Revision revision);

// The times of one file or folder.
struct TOn_Media_File_Time {
  std::int32_t Biais = 0;  // minutes to add to UTC for the recording system's local time
  TDateTime Creation_time = 0;
  TDateTime Access_time = 0;
  TDateTime modification_time = 0;
  TDateTime attributes_time = 0;
};

inline constexpr std::size_t kUdfSectorSize = 2048;
// A descriptor buffer: one sector, zeroed by the caller before a builder fills it.
using TUdfSector = std::span<std::uint8_t, kUdfSectorSize>;

// Tag identifiers (ECMA-167 3/7.2.1, 4/7.2.1).
inline constexpr std::uint16_t kUdfTagPrimaryVolume = 1, kUdfTagAnchor = 2;
inline constexpr std::uint16_t kUdfTagImplementationUse = 4, kUdfTagPartition = 5;
inline constexpr std::uint16_t kUdfTagLogicalVolume = 6, kUdfTagUnallocatedSpace = 7;
inline constexpr std::uint16_t kUdfTagTerminating = 8, kUdfTagIntegrity = 9;
inline constexpr std::uint16_t kUdfTagFileSet = 256, kUdfTagFileIdentifier = 257;
inline constexpr std::uint16_t kUdfTagFileEntry = 261, kUdfTagExtendedAttributeHeader = 262;
inline constexpr std::uint16_t kUdfTagExtendedFileEntry = 266;
