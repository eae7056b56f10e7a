#pragma once
// The descriptor scan of a previous session or an image: the ISO 9660 and Joliet volume
// descriptors, the UDF recognition sequence, anchor, volume descriptor sequence,
// integrity sequence and file-set descriptor. Every length read here is capped.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/streams/Ranges.h"
#include "foundation/system/DateTime.h"
#include "image/read/SectorSource.h"
#include "image/udf/UdfTypes.h"

// What one ISO 9660 or Joliet descriptor says; the image tree copies it into the
// Iso or Joliet part of its previous-session parameters.
struct TScannedIsoVolume {
  QString ApplicationId, DataPreparerId, SystemID, PublisherId, VolumeId, VolumeSetId;
  std::int32_t TimeBiais = 0;
  TDateTime CreationDateTime = 0, ModificationDateTime = 0;
  TDateTime ExpirationDateTime = 0, EffectiveDateTime = 0;
  std::uint32_t VDLba = 0, LPathTableLba = 0, MPathTableLba = 0, PathTablesSize = 0;
  bool Found() const { return VDLba != 0; }
};

enum class TUdfPartitionKind { Physical, Metadata, Unsupported };

// What the UDF descriptors say; the names are those of the tree's UDF parameters.
struct TScannedUdfVolume {
  TUDF_Revision Revision = UDF_NONE;
  QString VolumeId, VolumeSetId;
  std::int32_t TimeBiais = 0;
  TDateTime RecordingDateTime = 0;
  std::uint32_t AnchorLba = 0, BVRSLba = 0, MVDSLba = 0, RVDSLba = 0, LVISLba = 0;
  std::uint32_t PartitionStart = 0, PartitionSize = 0;
  // The absolute sector of the file-set descriptor the logical volume names (after the
  // metadata file's mapping on 2.50/2.60). Not the root folder's entry: the folder
  // reader follows the descriptor to it.
  std::uint32_t FileSetDescriptorLba = 0;
  // Partition-relative, as the logical volume's metadata partition map gives them;
  // MetaDataFileSize in blocks, from the metadata file's entry.
  std::uint32_t MetaDataFileStart = 0, MirrorMetaDataFileStart = 0, MetaDataFileSize = 0;
  std::uint32_t FileCount = 0, DirCount = 0;
  std::uint64_t MaxUniqueId = 0;
  bool HasMetadataPartition = false;
  // The logical volume's partition maps, by reference number.
  std::vector<TUdfPartitionKind> PartitionMaps;
  // Where the metadata file's bytes lie, in absolute sectors, in order.
  Tfile_fragment_Array MetaDataFileExtents;
  // The root folder's ICB as the file-set descriptor gives it.
  std::uint32_t RootIcbBlock = 0;
  std::uint16_t RootIcbPartitionRef = 0;
  bool Present = false;  // an NSR02/NSR03 descriptor was found
  // A file-set descriptor was found where the logical volume said.
  bool Readable() const { return FileSetDescriptorLba != 0; }
};

struct TPrecedentSessionScan {
  std::uint32_t EltoritoLba = 0;
  TScannedIsoVolume Iso, Joliet;
  TScannedUdfVolume Udf;
  std::uint64_t VolumeSize = 0;  // sectors, the largest any descriptor gave
  bool VolumeFound = false;      // an ISO primary or supplementary descriptor
  QStringList Log;               // why parts could not be used
};

// The absolute sector of a block of the logical volume's partition ref; empty when the
// reference or the block lies outside what the volume maps. With wrap (file data), a
// physical block is added modulo 2^32 and not checked against the partition.
std::optional<std::uint32_t> UdfBlockToLba(const TScannedUdfVolume& udf, std::uint16_t ref, std::uint32_t block,
                                           bool wrap);

// ReadVolumeDescriptor: the ISO descriptor at lba read as Joliet or not, whatever its
// escapes say; false when the sector cannot be read or is not a descriptor.
bool ReadIsoVolumeDescriptor(TSectorSource& s, std::uint32_t lba, bool joliet, TScannedIsoVolume& volume);

// Scans the session that starts at sector sessionStart. True when an ISO volume or a
// readable UDF file set was found.
bool CheckFsInPrecedentSession(TSectorSource& s, std::uint32_t sessionStart, TPrecedentSessionScan& scan);
