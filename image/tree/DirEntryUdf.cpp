// The UDF side of a folder: its directory of file identifiers, the file entries of
// the folder and its files, and their sectors.

#include <array>
#include <vector>

#include "image/tree/DirEntry.h"
#include "image/tree/ImageTree.h"
#include "image/tree/SectorPadding.h"
#include "image/udf/UdfFileEntry.h"
#include "image/udf/UdfPrimitives.h"

namespace {
// The identifier of the parent carries no name: 38 fixed bytes, rounded up to a multiple of 4.
constexpr std::size_t kParentFidSize = 40;
}  // namespace

// Encodes the name into a scratch buffer just to learn its length. With 9 encoded bytes, 38 + 9 =
// 47 is padded to 48. write_udf_directory sizes its buffer from this, so it must agree with what
// BuildUdfFileIdentifier writes.
std::size_t TDirEntry::Udf_file_ident_size() const {
  std::array<std::uint8_t, 255> name{};
  const std::size_t used = WriteCompressedName(name, name.size(), UdfName());
  return 38 + used + static_cast<std::size_t>(PadToMultiple(static_cast<std::int64_t>(38 + used), 4));
}

std::uint32_t TDirEntry::Udf_directory_size() const {
  std::size_t size = kParentFidSize;
  for (const auto& d : FDirList) size += d->Udf_file_ident_size();
  for (const auto& f : FFileList) size += f->Udf_file_ident_size();
  return static_cast<std::uint32_t>(size);
}

// Covers this folder alone: its identifiers, one file entry per file and one for itself.
// Subfolders are not included.
std::uint32_t TDirEntry::UdfDirectoryTableAllocation() const {
  return SectorCount(Udf_directory_size()) + static_cast<std::uint32_t>(FFileList.size()) + 1;
}

// Hands out sectors in the order Write_Udf_FileSystem writes them, so change both together. With
// one sector of identifiers and two files, starting at 300: own entry 300, identifiers 301, files
// 302 and 303, first subfolder 304.
std::uint32_t TDirEntry::ComputeUdfDirectoryAllocation(std::uint32_t& lba) {
  const std::uint32_t start = lba;
  Fudf_file_entry_sector = lba;
  lba += 1 + SectorCount(Udf_directory_size());
  for (auto& f : FFileList) f->Setudf_file_entry_sector(lba++);
  for (auto& d : FDirList) d->ComputeUdfDirectoryAllocation(lba);
  return lba - start;
}

// Needs the sectors from ComputeUdfDirectoryAllocation, because the identifiers point at entries
// that are written later.
void TDirEntry::write_udf_directory(TStream& S, std::uint32_t& lba) {
  const TUDF_Revision rev = FTree->UDF_Rev();
  const std::uint32_t R = FTree->Volume().Udf.RootDirectoryLba;
  const bool ea = rev == UDF_102;
  const std::uint32_t size = Udf_directory_size();
  std::array<std::uint8_t, kSector> fe{};
  // The count of subfolders plus one is the number of identifiers that refer to this folder: one
  // in its parent, and the parent identifier of each subfolder.
  BuildUdfFileEntry(fe, rev, lba - R, ea, FUnique_Id, static_cast<std::uint16_t>(FDirList.size() + 1),
                    kUdfFileTypeDirectory, FTime, size, lba - R + 1);
  S.WriteBuffer(fe.data(), kSector);
  lba += 1;

  std::vector<std::uint8_t> data(SectorCount(size) * std::size_t{kSector}, 0);
  std::size_t at = 0;
  // Gives the sector in which an identifier begins, even when it runs on into the next.
  auto tagBlock = [&] { return lba - R + static_cast<std::uint32_t>(at / kSector); };
  // The root has no parent and names itself.
  const TDirEntry& parent = FParentDir ? *FParentDir : *this;
  at += BuildUdfFileIdentifier(std::span(data).subspan(at), rev, tagBlock(),
                               static_cast<std::uint32_t>(parent.FUnique_Id), parent.Fudf_file_entry_sector - R, true,
                               std::nullopt);
  for (const auto& f : FFileList)
    at +=
        BuildUdfFileIdentifier(std::span(data).subspan(at), rev, tagBlock(), static_cast<std::uint32_t>(f->Unique_ID()),
                               f->udf_file_entry_sector() - R, false, f->UdfName());
  for (const auto& d : FDirList)
    at +=
        BuildUdfFileIdentifier(std::span(data).subspan(at), rev, tagBlock(), static_cast<std::uint32_t>(d->FUnique_Id),
                               d->Fudf_file_entry_sector - R, true, d->UdfName());
  S.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  lba += static_cast<std::uint32_t>(data.size() / kSector);
}

void TDirEntry::WriteUdfFileEntryOfFile(TStream& S, const TFileEntry& f, std::uint32_t lba) {
  const TUDF_Revision rev = FTree->UDF_Rev();
  const TUdfParameters& udf = FTree->Volume().Udf;
  std::array<std::uint8_t, kSector> fe{};
  // The entry's own position counts from the root directory's sector, but the file's data counts
  // from the start of the partition.
  BuildUdfFileEntry(fe, rev, lba - udf.RootDirectoryLba, rev == UDF_102, f.Unique_ID(), 1,
                    f.IsAvStream() ? kUdfFileTypeRealTime : kUdfFileTypeFile, f.Time(), f.Size(),
                    f.MediaStartLba() - udf.PartitionStart);
  S.WriteBuffer(fe.data(), kSector);
}

// Writes depth first; lba must start at the value the allocation started from.
void TDirEntry::Write_Udf_FileSystem(TStream& S, std::uint32_t& lba) {
  write_udf_directory(S, lba);
  for (auto& f : FFileList) WriteUdfFileEntryOfFile(S, *f, lba++);
  for (auto& d : FDirList) d->Write_Udf_FileSystem(S, lba);
}
