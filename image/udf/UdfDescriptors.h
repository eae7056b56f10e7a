#pragma once
// Builders of the volume and file-set descriptors of a UDF session (ECMA-167 3/10,
// 4/14.1; OSTA UDF 2.2). Each fills a zeroed sector and finishes with its tag; byte
// positions are those of the standard and are given in the .cpp beside each field.

#include <QString>
#include <cstdint>
#include <span>

#include "image/udf/UdfTypes.h"

void BuildUdfPrimaryVolumeDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t sequenceNumber,
                                     const char* application, int tzMinutes, TDateTime recordingTime,
                                     const QString& volumeSetId, const QString& volumeId, std::uint32_t location);
void BuildUdfImplementationUseDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t sequenceNumber,
                                         const QString& volumeId, std::uint32_t location);
void BuildUdfPartitionDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t sequenceNumber,
                                 std::uint32_t partitionLength, std::uint32_t partitionStart, std::uint32_t location);
// 2.50/2.60 add the metadata partition map with the metadata and mirror file locations.
void BuildUdfLogicalVolumeDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t sequenceNumber,
                                     std::uint32_t mirrorMetadata, std::uint32_t metadata, std::uint32_t fileSetSectors,
                                     std::uint32_t fileSetBlock, std::uint32_t integrityLocation,
                                     const QString& volumeId, std::uint32_t location);
void BuildUdfUnallocatedSpaceDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t sequenceNumber,
                                        std::uint32_t location);
void BuildUdfTerminatingDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t location);
// One size a partition; the free-space table is all zero.
void BuildUdfLogicalVolumeIntegrity(TUdfSector buf, TUDF_Revision revision, std::uint32_t location, int tzMinutes,
                                    TDateTime recordingTime, std::span<const std::uint32_t> partitionSizes,
                                    std::uint32_t directories, std::uint32_t files, std::uint64_t nextUniqueId);
void BuildUdfFileSetDescriptor(TUdfSector buf, TUDF_Revision revision, std::uint32_t location, int tzMinutes,
                               TDateTime recordingTime, std::uint32_t rootBlock, const QString& volumeId);
