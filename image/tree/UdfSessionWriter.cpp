#include "image/tree/UdfSessionWriter.h"

#include <array>
#include <cstring>

#include "image/tree/ImageTree.h"
#include "image/tree/SectorPadding.h"
#include "image/udf/UdfDescriptors.h"
#include "image/udf/UdfPrimitives.h"

namespace {

using Sector = std::array<std::uint8_t, kUdfSectorSize>;

void Put(TStream& S, const Sector& s) { S.WriteBuffer(s.data(), kUdfSectorSize); }

// ECMA-167 2/9.1: structure type 0, five identifier bytes, version 1.
void PutVolumeStructure(TStream& S, const char* id) {
  Sector s{};
  std::memcpy(s.data() + 1, id, 5);
  s[6] = 1;
  Put(S, s);
}

}  // namespace

void WriteUdfRecognitionSequence(TStream& S, TUDF_Revision revision) {
  PutVolumeStructure(S, "BEA01");
  PutVolumeStructure(S, revision == UDF_102 || revision == UDF_150 ? "NSR02" : "NSR03");
  PutVolumeStructure(S, "TEA01");
}

void WriteUdfVolumeSequence(TStream& S, const TUdfParameters& udf, bool lastSession, std::uint32_t location) {
  const TUDF_Revision rev = udf.Revision;
  Sector s{};
  BuildUdfPrimaryVolumeDescriptor(s, rev, 0, UdfApplicationText(), udf.TimeBiais, udf.RecordingDateTime,
                                  udf.VolumeSetId, udf.VolumeId, location);
  Put(S, s);
  s.fill(0);
  BuildUdfImplementationUseDescriptor(s, rev, 1, udf.VolumeId, location + 1);
  Put(S, s);
  s.fill(0);
  BuildUdfPartitionDescriptor(s, rev, 2, udf.PartitionSize, udf.PartitionStart, location + 2);
  Put(S, s);
  s.fill(0);
  BuildUdfLogicalVolumeDescriptor(s, rev, 3, udf.MirrorMetaDataFileStart, udf.MetaDataFileStart, lastSession ? 2 : 1, 0,
                                  udf.LVISLba, udf.VolumeId, location + 3);
  Put(S, s);
  s.fill(0);
  BuildUdfUnallocatedSpaceDescriptor(s, rev, 4, location + 4);
  Put(S, s);
  s.fill(0);
  BuildUdfTerminatingDescriptor(s, rev, location + 5);
  Put(S, s);
}

void WriteUdfIntegritySequence(TStream& S, const TUdfParameters& udf) {
  Sector s{};
  const std::array<std::uint32_t, 2> sizes{udf.PartitionSize, udf.MetaDataFileSize};
  const std::size_t count = IsUdfMetadataRevision(udf.Revision) ? 2 : 1;
  BuildUdfLogicalVolumeIntegrity(s, udf.Revision, udf.LVISLba, udf.TimeBiais, udf.RecordingDateTime,
                                 std::span(sizes).first(count), udf.DirCount, udf.FileCount, udf.MaxUniqueId);
  Put(S, s);
  s.fill(0);
  BuildUdfTerminatingDescriptor(s, udf.Revision, udf.LVISLba + 1);
  Put(S, s);
}

void WriteUdfAnchor(TStream& S, const TUdfParameters& udf, std::uint32_t location) {
  // ECMA-167 3/10.2: tag, main sequence extent at 16, reserve sequence extent at 24.
  Sector s{};
  SetExtentAd(std::span(s).subspan(16, 8), udf.MVDSLba, 32768);
  SetExtentAd(std::span(s).subspan(24, 8), udf.RVDSLba, 32768);
  BuildUdfTag(std::span(s).first(512), udf.Revision, kUdfTagAnchor, 512, location);
  Put(S, s);
}

void WriteUdfFileSet(TStream& S, const TUdfParameters& udf, bool lastSession, std::uint32_t rootEntrySector) {
  Sector s{};
  BuildUdfFileSetDescriptor(s, udf.Revision, 0, udf.TimeBiais, udf.RecordingDateTime,
                            rootEntrySector - udf.RootDirectoryLba, udf.VolumeId);
  Put(S, s);
  if (lastSession) {
    s.fill(0);
    BuildUdfTerminatingDescriptor(s, udf.Revision, 1);
    Put(S, s);
  }
}

std::uint32_t LayoutUdfDescriptorArea(TUdfParameters& udf, std::uint32_t sessionStart, std::uint32_t recognitionLba,
                                      TUdfReserveSequence reserve) {
  udf.BVRSLba = recognitionLba;
  udf.MVDSLba = sessionStart + kUdfMainSequenceAt;
  if (reserve == TUdfReserveSequence::InArea) udf.RVDSLba = sessionStart + kUdfReserveSequenceAt;
  udf.LVISLba = sessionStart + kUdfIntegrityAt;
  udf.AnchorLba = sessionStart + kUdfAnchorAt;
  return udf.AnchorLba + kUdfAnchorSectors;
}

void WriteUdfDescriptorArea(TStream& S, const TUdfParameters& udf, bool lastSession, std::int64_t& lba) {
  PadToLba(S, lba, udf.BVRSLba);
  WriteUdfRecognitionSequence(S, udf.Revision);
  lba += kUdfRecognitionSectors;
  PadToLba(S, lba, udf.MVDSLba);
  WriteUdfVolumeSequence(S, udf, lastSession, udf.MVDSLba);
  lba += kUdfVolumeSequenceSectors;
  if (udf.RVDSLba > udf.MVDSLba && udf.RVDSLba < udf.AnchorLba) {
    PadToLba(S, lba, udf.RVDSLba);
    WriteUdfVolumeSequence(S, udf, lastSession, udf.RVDSLba);
    lba += kUdfVolumeSequenceSectors;
  }
  PadToLba(S, lba, udf.LVISLba);
  WriteUdfIntegritySequence(S, udf);
  lba += kUdfIntegritySectors;
  PadToLba(S, lba, udf.AnchorLba);
  WriteUdfAnchor(S, udf, udf.AnchorLba);
  lba += kUdfAnchorSectors;
}
