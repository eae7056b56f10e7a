#pragma once
// The UDF volume structures of a session written into the structure cache: the
// recognition sequence, the main and reserve volume descriptor sequences, the
// integrity sequence, anchors and the file set descriptor.

#include <cstdint>

#include "foundation/streams/Stream.h"
#include "image/tree/VolumeParameters.h"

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
