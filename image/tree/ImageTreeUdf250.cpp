// The UDF 2.50 / 2.60 session: UDF only, with a metadata partition and its mirror.

#include <array>

#include "image/tree/ImageTree.h"
#include "image/tree/SectorPadding.h"
#include "image/tree/UdfSessionWriter.h"
#include "image/udf/UdfFileEntry.h"
#include "image/udf/UdfPrimitives.h"

namespace {

constexpr std::uint32_t kPartitionStart = 288, kRootLba = 320;
constexpr std::uint8_t kFileTypeMetadata = 250, kFileTypeMetadataMirror = 251;

void WriteMetadataFileEntry(TStream& S, const TUdfParameters& udf, std::uint8_t type, std::uint32_t start) {
  std::array<std::uint8_t, kSector> fe{};
  TOn_Media_File_Time times;
  times.Biais = udf.TimeBiais;
  SetAllMediaTimes(times, udf.RecordingDateTime);
  BuildUdfFileEntry(fe, udf.Revision, start, false, 0, 1, type, times, std::int64_t{udf.MetaDataFileSize} * kSector,
                    start + 32);
  S.WriteBuffer(fe.data(), kSector);
}

}  // namespace

void TImageTree::LayoutUdf250() {
  TUdfParameters& udf = FVol.Udf;
  udf.Revision = FUDF_Rev;
  LayoutUdfDescriptorArea(udf, 0, kVolumeRecognitionAt, TUdfReserveSequence::AfterVolume);
  udf.PartitionStart = kPartitionStart;
  udf.RootDirectoryLba = kRootLba;
  std::uint32_t lba = kRootLba + 2;
  FRootDir->ComputeUdfDirectoryAllocation(lba);
  udf.FileSystemAllocation = static_cast<std::uint32_t>(AlignUp(lba - kPartitionStart, 32));
  FVol.DataLba = kPartitionStart + udf.FileSystemAllocation;
  const std::int64_t size = FRootDir->ThisSessionDataAllocationSize();
  FVol.DataAllocationSize = AlignUp(size, 32);
  udf.MetaDataFileStart = 0;
  udf.MirrorMetaDataFileStart = static_cast<std::uint32_t>(udf.FileSystemAllocation + FVol.DataAllocationSize);
  udf.MetaDataFileSize = udf.FileSystemAllocation - 32;
  udf.PartitionSize = static_cast<std::uint32_t>(std::int64_t{2} * udf.FileSystemAllocation + FVol.DataAllocationSize);
  lba = FVol.DataLba;
  FRootDir->Allocate_File_Locations(lba, udf.MaxUniqueId);
  udf.FileCount = static_cast<std::uint32_t>(TotalFilecount());
  udf.DirCount = static_cast<std::uint32_t>(TotalDirCount() + 1);
  FVol.VolumeSize = kPartitionStart + std::int64_t{udf.PartitionSize};
  udf.RVDSLba = static_cast<std::uint32_t>(FVol.VolumeSize + 32);
  FImageSize = FVol.VolumeSize + kPartitionStart - FNewSessionStartLba;
  FInCacheTrailingDataStartLba = lba;
  FInCacheTrailingDataSize =
      static_cast<std::uint32_t>(FVol.DataAllocationSize + udf.FileSystemAllocation - size + kPartitionStart);
}

bool TImageTree::BuildUDF250Structures(TStream& S) {
  FLastSession = true;
  FVol.Iso.VDLba = FVol.Joliet.VDLba = 0;
  FVol.Iso.PathTablesSize = FVol.Joliet.PathTablesSize = 0;
  TUdfParameters& udf = FVol.Udf;
  udf.VolumeSetId = DosTimeHex(NowUtc()) + QStringLiteral("________") + VolumeLabel(FVol);
  udf.RecordingDateTime = NowUtc();
  udf.TimeBiais = -TimeZoneBias();
  FRootDir->Sort();
  SetAllMediaTimes(FRootDir->Time(), udf.RecordingDateTime);
  FRootDir->Time().Biais = udf.TimeBiais;
  LayoutUdf250();
  ReportProgress(0, BIO_WRITING_STARTS);
  return WriteUdf250(S);
}

bool TImageTree::WriteUdf250(TStream& S) {
  const TUdfParameters& udf = FVol.Udf;
  std::int64_t lba = 0;
  bool fits = true;
  // The metadata content: file set, directories and file entries, up to DataLba.
  auto writeMetadataContent = [&] {
    PadToLba(S, lba, kRootLba);
    WriteUdfFileSet(S, udf, true, FRootDir->udf_file_entry_sector());
    std::uint32_t at = kRootLba + 2;
    FRootDir->Write_Udf_FileSystem(S, at);
    lba = at;
    fits = fits && at <= FVol.DataLba;
    PadToLba(S, lba, FVol.DataLba);
  };
  WriteUdfDescriptorArea(S, udf, true, lba);
  PadToLba(S, lba, kPartitionStart + udf.MetaDataFileStart);
  WriteMetadataFileEntry(S, udf, kFileTypeMetadata, udf.MetaDataFileStart);
  ++lba;
  writeMetadataContent();
  ReportProgress(0, BIO_CACHE_COPY_STARTS);
  FCacheProgress = 0;
  std::uint32_t cacheLba = FVol.DataLba;
  FRootDir->SendToCache(S, cacheLba);
  FInCacheTrailingDataOffset = static_cast<std::uint32_t>(S.GetPosition() / kSector);

  lba = FInCacheTrailingDataStartLba;
  PadToLba(S, lba, kPartitionStart + std::int64_t{udf.MirrorMetaDataFileStart});
  WriteMetadataFileEntry(S, udf, kFileTypeMetadataMirror, udf.MirrorMetaDataFileStart);
  // The mirror's bytes are those of the main copy, so its numbering restarts there.
  lba = kPartitionStart + 1;
  writeMetadataContent();
  lba = FVol.VolumeSize;
  PadToLba(S, lba, udf.RVDSLba);
  WriteUdfVolumeSequence(S, udf, true, udf.RVDSLba);
  lba += kUdfVolumeSequenceSectors;
  const std::int64_t end = FInCacheTrailingDataStartLba + std::int64_t{FInCacheTrailingDataSize};
  if (end - 256 >= lba) {
    PadToLba(S, lba, end - 256);
    WriteUdfAnchor(S, udf, static_cast<std::uint32_t>(end - 256));
    ++lba;
  }
  PadToLba(S, lba, end - 1);
  WriteUdfAnchor(S, udf, static_cast<std::uint32_t>(end - 1));
  // Every structure was sized before writing; a difference means the layout is wrong.
  if (!fits || S.GetPosition() != (std::int64_t{FInCacheTrailingDataOffset} + FInCacheTrailingDataSize) * kSector) {
    AddLog(LK_ERROR, QStringLiteral("Logical error (Determination of DataLba)"));
    return false;
  }
  return true;
}
