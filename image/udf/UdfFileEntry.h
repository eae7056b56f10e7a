#pragma once
// File identifier descriptors (ECMA-167 4/14.4), file entries (4/14.9, tag 261, for
// UDF 1.02-2.01) and extended file entries (4/14.17, tag 266, for 2.50/2.60), built and
// parsed.

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "foundation/streams/Ranges.h"
#include "image/udf/UdfTypes.h"

// ICB file types used here (ECMA-167 4/14.6.6).
inline constexpr std::uint8_t kUdfFileTypeDirectory = 4, kUdfFileTypeFile = 5;
inline constexpr std::uint8_t kUdfFileTypeRealTime = 249;
// The largest extent a file entry gets: the largest multiple of 2048 below 2^30.
inline constexpr std::uint32_t kUdfMaxExtentLength = 0x3FFFF800;

// Writes a FID at the start of buf; no name means the parent entry. Names are shortened
// (keeping the extension) so that the identifier fits its one-byte length. Answers the
// length padded to a multiple of 4, which the tag covers. Raises std::out_of_range when
// buf cannot hold it.
std::size_t BuildUdfFileIdentifier(std::span<std::uint8_t> buf, TUDF_Revision revision, std::uint32_t location,
                                   std::uint32_t uniqueId, std::uint32_t icbBlock, bool isFolder,
                                   const std::optional<QString>& name);

// Writes a file entry (1.02-2.01) or an extended file entry (2.50/2.60) into a zeroed
// sector: the data as consecutive extents from firstDataBlock. Raises EQelBadInput for
// a length whose allocation descriptors do not fit in the sector. Other revisions
// leave the buffer untouched.
void BuildUdfFileEntry(TUdfSector buf, TUDF_Revision revision, std::uint32_t location, bool extendedAttributes,
                       std::uint64_t uniqueId, std::uint16_t linkCount, std::uint8_t fileType,
                       const TOn_Media_File_Time& times, std::int64_t informationLength, std::uint32_t firstDataBlock);

struct TUdfFileEntryInfo {
  std::int64_t Length = 0;  // bytes in the recorded extents, or of the embedded data
  TOn_Media_File_Time Times;
  Tfile_fragment_Array Extents;            // partition-relative blocks; readers add the start
  std::vector<std::uint8_t> EmbeddedData;  // data held in the entry itself
  std::uint32_t UniqueId = 0;              // low 32 bits
  std::uint16_t LinkCount = 0;
  bool IsFolder = false;
};

// Reads a file entry or extended file entry; empty for any other tag. Every length is
// bounded by the bytes held. Extents that are allocated but not recorded, or neither,
// are skipped; a continuation extent (the descriptors go on elsewhere) or an unknown
// allocation kind raises EQelBadInput, as does a truncated or inconsistent entry.
std::optional<TUdfFileEntryInfo> ParseUdfFileEntry(std::span<const std::uint8_t> descriptor);
