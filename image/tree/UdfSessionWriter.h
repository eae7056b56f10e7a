#pragma once
// The UDF volume structures of a session written into the structure cache: the
// recognition sequence, the main and reserve volume descriptor sequences, the
// integrity sequence, anchors and the file set descriptor; and the descriptor area
// they make at the start of a session.

#include <cstdint>

#include "foundation/streams/Stream.h"
#include "image/tree/VolumeParameters.h"

// The sectors each structure takes.
inline constexpr std::uint32_t kUdfRecognitionSectors = 3;     // ECMA-167 2/9.1: BEA01, NSR0x, TEA01
inline constexpr std::uint32_t kUdfVolumeSequenceSectors = 6;  // 3/8.4: PVD, IUVD, PD, LVD, USD, terminator
inline constexpr std::uint32_t kUdfIntegritySectors = 2;       // 3/10.10: LVID, terminator
inline constexpr std::uint32_t kUdfAnchorSectors = 1;          // 3/10.2

// Where the descriptor area's structures start, in sectors from the session's first:
// volume recognition after the 16 sectors of the system area (2/8.3), the sequences at
// sectors of their own, and the first anchor point (3/8.4.2.1).
inline constexpr std::uint32_t kVolumeRecognitionAt = 16;
inline constexpr std::uint32_t kUdfMainSequenceAt = 32, kUdfReserveSequenceAt = 48, kUdfIntegrityAt = 64;
inline constexpr std::uint32_t kUdfAnchorAt = 256;

// The reserve sequence lies in the descriptor area, or beyond the volume's data (UDF
// 2.50 and 2.60, whose area holds the main sequence alone).
enum class TUdfReserveSequence { InArea, AfterVolume };

// Sets the area's locations in udf: the recognition sequence at recognitionLba (after
// any ISO 9660 descriptors), the others at their sectors from sessionStart; with
// AfterVolume, udf.RVDSLba is left to the caller. Answers the sector after the anchor.
std::uint32_t LayoutUdfDescriptorArea(TUdfParameters& udf, std::uint32_t sessionStart, std::uint32_t recognitionLba,
                                      TUdfReserveSequence reserve);
// Writes the area laid out in udf, from lba (zeros up to each structure) to the anchor
// included; lba ends after the anchor. The reserve sequence is written here when it lies
// before the anchor.
void WriteUdfDescriptorArea(TStream& S, const TUdfParameters& udf, bool lastSession, std::int64_t& lba);

// "BEA01", "NSR02" (1.02, 1.50) or "NSR03", "TEA01": three sectors.
void WriteUdfRecognitionSequence(TStream& S, TUDF_Revision revision);
// Six sectors from location: PVD, IUVD, PD, LVD, USD, terminator.
void WriteUdfVolumeSequence(TStream& S, const TUdfParameters& udf, bool lastSession, std::uint32_t location);
// Two sectors at udf.LVISLba: the integrity descriptor and a terminator.
void WriteUdfIntegritySequence(TStream& S, const TUdfParameters& udf);
// One sector: an anchor pointing at both sequences, tagged with location.
void WriteUdfAnchor(TStream& S, const TUdfParameters& udf, std::uint32_t location);
// The file set descriptor (and its terminator when lastSession), located relative
// to udf.RootDirectoryLba; rootEntrySector is absolute.
void WriteUdfFileSet(TStream& S, const TUdfParameters& udf, bool lastSession, std::uint32_t rootEntrySector);
