#pragma once
// The identity and layout of the ISO 9660, Joliet and UDF parts of one session, and
// the record operations the engine program and the Manager use on them.

#include <QString>
#include <cstdint>

#include "foundation/system/DateTime.h"
#include "image/udf/UdfTypes.h"

struct TIsoParameters {
  std::uint8_t Level = 0;
  QString ApplicationId, DataPreparerId, SystemID, PublisherId, VolumeId, VolumeSetId;
  std::int32_t TimeBiais = 0;  // minutes east of UTC
  TDateTime CreationDateTime = 0, ModificationDateTime = 0, ExpirationDateTime = 0,
            EffectiveDateTime = 0;  // UTC; 0 = unset
  std::uint32_t VDLba = 0, LPathTableLba = 0, MPathTableLba = 0, PathTablesSize = 0;
  std::uint32_t DRTLba = 0, DRTAllocation = 0;
};

struct TUdfParameters {
  TUDF_Revision Revision = UDF_NONE;
  QString VolumeId, VolumeSetId;
  std::int32_t TimeBiais = 0;
  TDateTime RecordingDateTime = 0;
  std::uint32_t AnchorLba = 0, BVRSLba = 0, MVDSLba = 0, RVDSLba = 0, LVISLba = 0;
  std::uint32_t PartitionStart = 0, PartitionSize = 0, RootDirectoryLba = 0, FileSystemAllocation = 0;
  // Partition-relative; UDF 2.50 and 2.60 only.
  std::uint32_t MetaDataFileSize = 0, MetaDataFileStart = 0, MirrorMetaDataFileStart = 0;
  std::uint32_t FileCount = 0, DirCount = 0;
  std::uint64_t MaxUniqueId = 0;  // the next unique id
};

struct TVolumeParameters {
  std::uint32_t EltoritoLba = 0;
  TIsoParameters Iso, Joliet;
  TUdfParameters Udf;
  std::uint32_t DataLba = 0;
  std::int64_t DataAllocationSize = 0;  // sectors
  std::int64_t VolumeSize = 0;          // first sector after the data, from sector 0
};

void ClearIsoParameters(TIsoParameters& p);
void ClearUdfParameters(TUdfParameters& p);
void ClearVolumeParameters(TVolumeParameters& v);
// Identity only; the sector fields are not copied.
void CopyIsoParameters(TIsoParameters& dst, const TIsoParameters& src);
void CopyUdfParameters(TUdfParameters& dst, const TUdfParameters& src);

QString VolumeLabel(const TVolumeParameters& v);
QString VolumeSetIdentifier(const TVolumeParameters& v);
// Local time; 0 when none is set.
TDateTime VolumeCreationDate(const TVolumeParameters& v);
TDateTime VolumeModificationDate(const TVolumeParameters& v);
void FillVolumeDefaults(TVolumeParameters& v);
void SetVolumeCreationDate(TVolumeParameters& v, TDateTime local);
void SetVolumeModificationDate(TVolumeParameters& v, TDateTime local);
void SetVolumeLabel(TVolumeParameters& v, const QString& text);
void SetVolumeSetIdentifier(TVolumeParameters& v, const QString& text);
bool VolumeHasIso(const TVolumeParameters& v);
bool VolumeHasJoliet(const TVolumeParameters& v);
bool VolumeHasUdf(const TVolumeParameters& v);
