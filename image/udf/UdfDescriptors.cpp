#include "image/udf/UdfDescriptors.h"

#include "image/iso/IsoBytes.h"
#include "image/udf/UdfPrimitives.h"

namespace {

constexpr char kDomainId[] = "*OSTA UDF Compliant";

std::uint16_t FileSetPartitionReference(TUDF_Revision r) { return IsUdfMetadataRevision(r) ? 1 : 0; }

}  // namespace

// ECMA-167 3/10.1.
void BuildUdfPrimaryVolumeDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t sequenceNumber,
                                     const char* application, int tzMinutes, TDateTime recordingTime,
                                     const QString& volumeSetId, const QString& volumeId, std::uint32_t location) {
  std::span<std::uint8_t> b = buf;
  PutLittleEndian32(b.subspan(16), sequenceNumber);
  PutLittleEndian32(b.subspan(20), 0);
  WriteDString(b.subspan(24), volumeId, 32);
  PutLittleEndian16(b.subspan(56), 1);  // volume sequence number
  PutLittleEndian16(b.subspan(58), 1);  // maximum
  PutLittleEndian16(b.subspan(60), 2);  // interchange level
  PutLittleEndian16(b.subspan(62), 2);  // maximum
  PutLittleEndian32(b.subspan(64), 1);  // character set list
  PutLittleEndian32(b.subspan(68), 1);  // maximum
  WriteDString(b.subspan(72), volumeSetId, 128);
  SetCs0Charspec(b.subspan(200));
  SetCs0Charspec(b.subspan(264));
  if (IsUdfMetadataRevision(revision)) SetRegid(b.subspan(344), application, UDF_NONE);
  EncodeUdfTimestamp(b.subspan(376), tzMinutes, true, recordingTime);
  SetImplementationId(b.subspan(388));
  BuildUdfTag(b, revision, kUdfTagPrimaryVolume, 512, location);
}

// UDF 2.2.7: the "LV Info" implementation use volume descriptor.
void BuildUdfImplementationUseDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t sequenceNumber,
                                         const QString& volumeId, std::uint32_t location) {
  std::span<std::uint8_t> b = buf;
  PutLittleEndian32(b.subspan(16), sequenceNumber);
  SetRegid(b.subspan(20), "*UDF LV Info", revision);
  SetCs0Charspec(b.subspan(52));
  WriteDString(b.subspan(116), volumeId, 128);
  SetImplementationId(b.subspan(352));
  BuildUdfTag(b, revision, kUdfTagImplementationUse, 512, location);
}

// ECMA-167 3/10.5.
void BuildUdfPartitionDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t sequenceNumber,
                                 std::uint32_t partitionLength, std::uint32_t partitionStart, std::uint32_t location) {
  std::span<std::uint8_t> b = buf;
  PutLittleEndian32(b.subspan(16), sequenceNumber);
  PutLittleEndian16(b.subspan(20), 1);  // allocated
  PutLittleEndian16(b.subspan(22), 0);  // partition number
  SetRegid(b.subspan(24), revision == UDF_102 || revision == UDF_150 ? "+NSR02" : "+NSR03", UDF_NONE);
  PutLittleEndian32(b.subspan(184), 1);  // read-only
  PutLittleEndian32(b.subspan(188), partitionStart);
  PutLittleEndian32(b.subspan(192), partitionLength);
  SetImplementationId(b.subspan(196));
  BuildUdfTag(b, revision, kUdfTagPartition, 512, location);
}

// ECMA-167 3/10.6 with the UDF 2.2.4 domain and, for 2.50/2.60, the metadata partition
// map of UDF 2.2.10.
void BuildUdfLogicalVolumeDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t sequenceNumber,
                                     std::uint32_t mirrorMetadata, std::uint32_t metadata, std::uint32_t fileSetSectors,
                                     std::uint32_t fileSetBlock, std::uint32_t integrityLocation,
                                     const QString& volumeId, std::uint32_t location) {
  std::span<std::uint8_t> b = buf;
  const bool withMetadata = IsUdfMetadataRevision(revision);
  PutLittleEndian32(b.subspan(16), sequenceNumber);
  SetCs0Charspec(b.subspan(20));
  WriteDString(b.subspan(84), volumeId, 128);
  PutLittleEndian32(b.subspan(212), 2048);
  SetRegid(b.subspan(216), kDomainId, revision);
  b[242] = 3;  // hard and soft write protection
  PutLittleEndian32(b.subspan(248), withMetadata ? 4096 : fileSetSectors * 2048);
  PutLittleEndian32(b.subspan(252), fileSetBlock);
  PutLittleEndian16(b.subspan(256), withMetadata ? 1 : 0);
  PutLittleEndian32(b.subspan(264), withMetadata ? 70 : 6);
  PutLittleEndian32(b.subspan(268), withMetadata ? 2 : 1);
  SetImplementationId(b.subspan(272));
  SetExtentAd(b.subspan(432), integrityLocation, 4096);
  b[440] = 1;  // type 1 map: the physical partition
  b[441] = 6;
  PutLittleEndian16(b.subspan(442), 1);
  PutLittleEndian16(b.subspan(444), 0);
  if (withMetadata) {
    b[446] = 2;
    b[447] = 64;
    SetRegid(b.subspan(450), "*UDF Metadata Partition", revision);
    PutLittleEndian16(b.subspan(482), 1);
    PutLittleEndian16(b.subspan(484), 0);
    PutLittleEndian32(b.subspan(486), metadata);
    PutLittleEndian32(b.subspan(490), mirrorMetadata);
    PutLittleEndian32(b.subspan(494), 0xFFFFFFFF);  // no bitmap file
    PutLittleEndian32(b.subspan(498), 32);
    PutLittleEndian16(b.subspan(502), 32);
    b[504] = 1;  // duplicate metadata
  }
  if (revision == UDF_102 || revision == UDF_150)
    BuildUdfTag(b, revision, kUdfTagLogicalVolume, 446, location);
  else if (revision != UDF_NONE && UdfRevisionNumber(revision) != 0)
    BuildUdfTag(b, revision, kUdfTagLogicalVolume, 510, location);
}

void BuildUdfUnallocatedSpaceDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t sequenceNumber,
                                        std::uint32_t location) {
  std::span<std::uint8_t> b = buf;
  PutLittleEndian32(b.subspan(16), sequenceNumber);
  BuildUdfTag(b, revision, kUdfTagUnallocatedSpace, 24, location);
}

void BuildUdfTerminatingDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t location) {
  BuildUdfTag(buf, revision, kUdfTagTerminating, 512, location);
}

// ECMA-167 3/10.10 with the UDF 2.2.6.4 implementation use.
void BuildUdfLogicalVolumeIntegrity(TUdfSector buf, TUDF_Revision revision, std::uint32_t location, int tzMinutes,
                                    TDateTime recordingTime, std::span<const std::uint32_t> partitionSizes,
                                    std::uint32_t directories, std::uint32_t files, std::uint64_t nextUniqueId) {
  std::span<std::uint8_t> b = buf;
  // The tables must leave room for the 46 bytes of implementation use.
  const std::size_t n = std::min<std::size_t>(partitionSizes.size(), (2048 - 80 - 46) / 8);
  EncodeUdfTimestamp(b.subspan(16), tzMinutes, true, recordingTime);
  PutLittleEndian32(b.subspan(28), 1);  // close
  PutLittleEndian32(b.subspan(40), static_cast<std::uint32_t>(nextUniqueId));
  PutLittleEndian32(b.subspan(44), static_cast<std::uint32_t>(nextUniqueId >> 32));
  PutLittleEndian32(b.subspan(72), static_cast<std::uint32_t>(n));
  PutLittleEndian32(b.subspan(76), 46);
  const std::size_t sizes = 80 + 4 * n;
  for (std::size_t i = 0; i < n; ++i) PutLittleEndian32(b.subspan(sizes + 4 * i), partitionSizes[i]);
  const std::size_t use = sizes + 4 * n;
  SetImplementationId(b.subspan(use));
  PutLittleEndian32(b.subspan(use + 32), files);
  PutLittleEndian32(b.subspan(use + 36), directories);
  std::uint16_t r = 0;
  switch (revision) {
    case UDF_102: r = 0x0102; break;
    case UDF_150: r = 0x0150; break;
    case UDF_200:
    case UDF_201: r = 0x0200; break;
    case UDF_250:
    case UDF_260: r = 0x0250; break;
    default: break;
  }
  PutLittleEndian16(b.subspan(use + 40), r);
  PutLittleEndian16(b.subspan(use + 42), r);
  PutLittleEndian16(b.subspan(use + 44), r);
  BuildUdfTag(b, revision, kUdfTagIntegrity, use + 46, location);
}

// ECMA-167 4/14.1.
void BuildUdfFileSetDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t location, int tzMinutes,
                               TDateTime recordingTime, std::uint32_t rootBlock, const QString& volumeId) {
  std::span<std::uint8_t> b = buf;
  EncodeUdfTimestamp(b.subspan(16), tzMinutes, true, recordingTime);
  PutLittleEndian16(b.subspan(28), 3);
  PutLittleEndian16(b.subspan(30), 3);
  PutLittleEndian32(b.subspan(32), 1);
  PutLittleEndian32(b.subspan(36), 1);
  SetCs0Charspec(b.subspan(48));
  WriteDString(b.subspan(112), volumeId, 128);
  SetCs0Charspec(b.subspan(240));
  WriteDString(b.subspan(304), volumeId, 32);
  PutLittleEndian32(b.subspan(400), 2048);
  PutLittleEndian32(b.subspan(404), rootBlock);
  PutLittleEndian16(b.subspan(408), FileSetPartitionReference(revision));
  SetRegid(b.subspan(416), kDomainId, revision);
  BuildUdfTag(b, revision, kUdfTagFileSet, 512, location);
}
